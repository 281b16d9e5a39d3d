/*
 * Loads XML into a pugixml tree and answers queries on it through node handles. Load resolves its
 * source to a local path and reads the bytes, LoadXml starts from text, and both parse through
 * LoadBuffer. A load puts a new store in place even when it fails, so after a failure the document
 * is empty and parseError_ holds the reason. Handles pair the store with a raw pugixml pointer,
 * which is valid only while that store's tree exists.
 */
#include "OrvaForm/XmlDocument.h"

#include <pugixml.hpp>

#include "OrvaForm/Error.h"
#include "platform/FileAccess.h"

namespace OrvaForm {

namespace detail {
struct XmlStore {
  pugi::xml_document doc;
};
}  // namespace detail

namespace {

// A null pointer gives pugixml's empty node, whose names, values, children and attributes are all
// empty; the methods below rely on this instead of testing for null.
pugi::xml_node Node(pugi::xml_node_struct* n) { return pugi::xml_node(n); }

Text FromPugi(const char* text) { return FromUtf8(text ? text : ""); }

// Just the four characters XML counts as white space; a no-break space is content and survives
// trimming.
bool IsXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

Text TrimXmlSpace(TextView text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsXmlSpace(text[begin])) ++begin;
  while (end > begin && IsXmlSpace(text[end - 1])) --end;
  return Text(text.substr(begin, end - begin));
}

// The line and column of a byte offset, counting characters of UTF-8.
void LineAndColumn(const std::string& bytes, std::ptrdiff_t offset, std::int32_t& line, std::int32_t& column) {
  line = 1;
  column = 1;
  const auto end = std::min<std::size_t>(static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)), bytes.size());
  for (std::size_t i = 0; i < end; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++column;
    }
  }
}

// "file:///C:/x.xml" and "file:/tmp/x.xml" -> the path; other URLs nullopt.
std::optional<Text> LocalPath(TextView source) {
  const auto colon = source.find(u':');
  if (colon == TextView::npos || colon < 2) return Text(source);  // no scheme ("C:\..." has one letter)
  const Text scheme = ToLower(source.substr(0, colon));
  // A character no scheme can hold means the colon belongs to a plain path, so "dir/a:b.xml" comes
  // back whole.
  for (char16_t c : scheme)
    if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'))
      return Text(source);
  if (scheme != u"file") return std::nullopt;
  Text rest(source.substr(colon + 1));
  if (rest.starts_with(u"//")) {
    rest.erase(0, 2);
    const auto slash = rest.find(u'/');
    rest = slash == Text::npos ? Text() : rest.substr(slash);  // drop the host part
  }
  // "/C:/x.xml" is a Windows drive path.
  if (rest.size() >= 3 && rest[0] == u'/' && rest[2] == u':') rest.erase(0, 1);
  return rest;
}

std::vector<XmlNode> Select(pugi::xml_node from, TextView xpath, auto&& wrap) {
  std::vector<XmlNode> out;
  // An empty start node gives no matches before the expression is looked at, so a malformed one
  // goes unreported here.
  if (!from) return out;
  try {
    // Attributes matched by the expression have no node() and are left out of the result. An
    // expression that does not yield a node set, such as "count(a)", throws just like a malformed
    // one.
    const pugi::xpath_node_set set = from.select_nodes(ToUtf8(xpath).c_str());
    out.reserve(set.size());
    for (const pugi::xpath_node& n : set)
      if (n.node()) out.push_back(wrap(n.node().internal_object()));
  } catch (const pugi::xpath_exception& e) {
    throw Error(ErrorCode::InvalidArgument, "not a valid XPath expression: " + ToUtf8(xpath) + " (" + e.what() + ")");
  }
  return out;
}

}  // namespace

Text XmlNode::NodeName() const {
  const pugi::xml_node n = Node(node_);
  return n.type() == pugi::node_element || n.type() == pugi::node_pi ? FromPugi(n.name()) : Text();
}

Text XmlNode::BaseName() const {
  Text name = NodeName();
  const auto colon = name.find(u':');
  return colon == Text::npos ? name : name.substr(colon + 1);
}

Text XmlNode::InnerText() const {
  const pugi::xml_node n = Node(node_);
  if (!n) return {};
  if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) return TrimXmlSpace(FromPugi(n.value()));
  std::string all;
  // Walks the subtree in document order without recursion. In <a>x<b>y</b>z</a> it takes "x", goes
  // down to "y", climbs to b and moves on to "z", giving "xyz". The climb stops at n, or the text
  // of its siblings would be taken in too.
  for (pugi::xml_node d = n.first_child(); d;) {
    if (d.type() == pugi::node_pcdata || d.type() == pugi::node_cdata) all += d.value();
    if (d.first_child()) {
      d = d.first_child();
      continue;
    }
    while (d && d != n && !d.next_sibling()) d = d.parent();
    if (!d || d == n) break;
    d = d.next_sibling();
  }
  // Trimming applies to the joined text, so blanks between inner pieces stay as far as the parser
  // kept them.
  return TrimXmlSpace(FromUtf8(all));
}

Variant XmlNode::NodeTypedValue() const { return Variant(InnerText()); }

// A missing attribute reads as empty text, the same as an empty one; HasAttribute tells them
// apart.
Text XmlNode::Attribute(TextView name) const { return FromPugi(Node(node_).attribute(ToUtf8(name).c_str()).value()); }

bool XmlNode::HasAttribute(TextView name) const {
  return static_cast<bool>(Node(node_).attribute(ToUtf8(name).c_str()));
}

std::vector<XmlNode> XmlNode::ChildElements() const {
  std::vector<XmlNode> out;
  for (pugi::xml_node c = Node(node_).first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) out.push_back(XmlNode(store_, c.internal_object()));
  return out;
}

std::vector<XmlNode> XmlNode::SelectNodes(TextView xpath) const {
  return Select(Node(node_), xpath, [this](pugi::xml_node_struct* n) { return XmlNode(store_, n); });
}

XmlNode XmlNode::SelectSingleNode(TextView xpath) const {
  auto nodes = SelectNodes(xpath);
  return nodes.empty() ? XmlNode() : nodes.front();
}

XmlDocument::XmlDocument() : store_(std::make_shared<detail::XmlStore>()) {}

bool XmlDocument::Load(TextView source) {
  // Copied first, since source may be a view of text that the assignments below replace, such as
  // this document's own error URL.
  const Text url(source);
  const auto path = LocalPath(source);
  if (!path) {
    store_ = std::make_shared<detail::XmlStore>();
    parseError_ = XmlParseError();
    // Failures before parsing carry -1; those from LoadBuffer carry pugixml's status number.
    parseError_.errorCode_ = -1;
    parseError_.url_ = url;
    parseError_.reason_ = u"only local files can be loaded: " + url;
    return false;
  }
  auto bytes = platform::TryReadFileBytes(platform::HostPath(*path));
  if (!bytes) {
    store_ = std::make_shared<detail::XmlStore>();
    parseError_ = XmlParseError();
    parseError_.errorCode_ = -1;
    parseError_.url_ = url;
    parseError_.reason_ = u"the file cannot be read: " + url;
    return false;
  }
  // The bytes may be in any encoding pugixml detects from their mark or declaration.
  return LoadBuffer(*bytes, url, pugi::encoding_auto);
}

// A text is characters already: an encoding its declaration names does not apply.
bool XmlDocument::LoadXml(TextView xml) { return LoadBuffer(ToUtf8(xml), u"", pugi::encoding_utf8); }

bool XmlDocument::LoadBuffer(const std::string& bytes, TextView url, int encoding) {
  auto store = std::make_shared<detail::XmlStore>();
  parseError_ = XmlParseError();
  parseError_.url_ = Text(url);
  // parse_default leaves the document type declaration out and expands only
  // the predefined and character entities. Comments and processing
  // instructions stay in the tree, so that readers can see every node a
  // file holds (their text is no part of InnerText).
  const unsigned options = (pugi::parse_default | pugi::parse_comments | pugi::parse_pi) & ~pugi::parse_doctype;
  const pugi::xml_parse_result result = store->doc.load_buffer(bytes.data(), bytes.size(), options,
                                                               static_cast<pugi::xml_encoding>(encoding));
  bool ok = static_cast<bool>(result);
  // A tree without a root element counts as a failed load, even if it holds comments or processing
  // instructions.
  if (ok && !store->doc.document_element()) {
    ok = false;
    parseError_.errorCode_ = pugi::status_no_document_element;
    parseError_.reason_ = u"the document has no root element";
  } else if (!ok) {
    parseError_.errorCode_ = static_cast<std::int32_t>(result.status);
    parseError_.reason_ = FromAscii(result.description());
    LineAndColumn(bytes, result.offset, parseError_.line_, parseError_.linePos_);
  }
  if (!ok) {
    if (!url.empty()) parseError_.reason_ += u" in " + Text(url);
    // The position is added only when LineAndColumn has set one; its lines start at 1.
    if (parseError_.line_ > 0)
      parseError_.reason_ += u" at line " + FromAscii(std::to_string(parseError_.line_)) + u", column " +
                             FromAscii(std::to_string(parseError_.linePos_));
    // pugixml can leave a partial tree after an error; a new store keeps queries from seeing it.
    store = std::make_shared<detail::XmlStore>();
  }
  store_ = std::move(store);
  return ok;
}

// This is the document node above the root element, so the relative path "a" in the selections
// below matches a root element named a.
XmlNode XmlDocument::Root() const { return XmlNode(store_, store_->doc.internal_object()); }

XmlNode XmlDocument::DocumentElement() const {
  const pugi::xml_node e = store_->doc.document_element();
  return e ? XmlNode(store_, e.internal_object()) : XmlNode();
}

std::vector<XmlNode> XmlDocument::SelectNodes(TextView xpath) const { return Root().SelectNodes(xpath); }

XmlNode XmlDocument::SelectSingleNode(TextView xpath) const { return Root().SelectSingleNode(xpath); }

}  // namespace OrvaForm
