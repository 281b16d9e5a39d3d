#pragma once
// XML documents as the library loads its configuration files: load from a
// file or a text, select nodes with XPath, read element names, texts and
// typed values, and tell why a load failed.
//
//   auto doc = Create<XmlDocument>();
//   doc->LoadXml(u"<Config><Epsilon>0.5</Epsilon></Config>");     // true
//   XmlNode config = doc->SelectSingleNode(u"Config");
//   for (const XmlNode& e : config.ChildElements())
//     e.BaseName() == u"Epsilon", e.NodeTypedValue() == Variant(u"0.5");
//   doc->LoadXml(u"<a>");            // false: empty document,
//   doc->ParseError().Line() == 1;   // ParseError() tells why
//
// A document type declaration is skipped and never resolved: no external
// entity or DTD is read and no entity declared there is expanded (a
// reference to one stays in the text as written). Only local files load;
// "file:" URLs name local files. Comments and processing instructions are
// kept as nodes (XPath "comment()", "processing-instruction()"); texts leave
// them out.
//
// XmlNode is a small handle that keeps its document alive; a null node
// (IsNull()) answers "" and empty lists.

#include <cstdint>
#include <memory>
#include <vector>

#include "OrvaForm/Object.h"
#include "OrvaForm/Text.h"
#include "OrvaForm/Variant.h"

namespace pugi {
struct xml_node_struct;
}

namespace OrvaForm {

namespace detail {
struct XmlStore;
}

// Why the last load failed; ErrorCode() 0 after a successful load.
class XmlParseError {
 public:
  // The parser's code of the fault; 0 after a successful load.
  std::int32_t ErrorCode() const { return errorCode_; }
  // What is wrong, in words.
  const Text& Reason() const { return reason_; }
  // The file or URL loaded, "" for a text.
  const Text& Url() const { return url_; }
  // 1-based line and column of the fault, 0 when it has no place.
  std::int32_t Line() const { return line_; }
  // The column of the fault (see Line).
  std::int32_t LinePos() const { return linePos_; }

 private:
  friend class XmlDocument;
  std::int32_t errorCode_ = 0;
  Text reason_;
  Text url_;
  std::int32_t line_ = 0;
  std::int32_t linePos_ = 0;
};

// One node of an XmlDocument.
class XmlNode {
 public:
  XmlNode() = default;
  // True for a node that stands for none (a failed selection).
  bool IsNull() const { return node_ == nullptr; }
  // True for a real node.
  explicit operator bool() const { return !IsNull(); }

  // The qualified name ("cfg:Epsilon"); "" for text nodes and null nodes.
  Text NodeName() const;
  // The name without its namespace prefix ("Epsilon").
  Text BaseName() const;
  // The text of the node and all its descendants, blanks around it removed.
  Text InnerText() const;
  // The typed value; without a schema it is the node's text.
  Variant NodeTypedValue() const;
  // The value of the attribute, "" when it is missing.
  Text Attribute(TextView name) const;
  // True when the element has the attribute.
  bool HasAttribute(TextView name) const;
  // The child elements in document order.
  std::vector<XmlNode> ChildElements() const;
  // Nodes an XPath expression selects from this node; throws
  // Error(InvalidArgument) for an expression that is not valid.
  std::vector<XmlNode> SelectNodes(TextView xpath) const;
  // The first node selected, a null node when none.
  XmlNode SelectSingleNode(TextView xpath) const;

 private:
  friend class XmlDocument;
  XmlNode(std::shared_ptr<const detail::XmlStore> store, pugi::xml_node_struct* node)
      : store_(std::move(store)), node_(node) {}
  std::shared_ptr<const detail::XmlStore> store_;
  pugi::xml_node_struct* node_ = nullptr;
};

// An XML document: loaded, selected from with XPath, read.
class XmlDocument : public Object {
 public:
  XmlDocument();

  // The asynchronous-load flag; kept for callers, loading is always done
  // when Load returns.
  bool Async() const { return async_; }
  void Async(bool value) { async_ = value; }

  // Loads a file (a path or a "file:" URL). False when the file cannot be
  // read or is not well-formed: the document is then empty and
  // ParseError() tells why, naming the file, line and column.
  bool Load(TextView source);
  // Loads a text; false, with an empty document, when it is not well-formed.
  bool LoadXml(TextView xml);
  // Why the last Load or LoadXml failed.
  const XmlParseError& ParseError() const { return parseError_; }

  // The root element, a null node when the document is empty.
  XmlNode DocumentElement() const;
  // Selection from the document node (XPath).
  std::vector<XmlNode> SelectNodes(TextView xpath) const;
  // The first node of the selection, a null node when none matches.
  XmlNode SelectSingleNode(TextView xpath) const;

  Text TypeName() const override { return u"XmlDocument"; }

 private:
  // encoding is a pugi::xml_encoding.
  bool LoadBuffer(const std::string& bytes, TextView url, int encoding);
  XmlNode Root() const;

  std::shared_ptr<detail::XmlStore> store_;
  XmlParseError parseError_;
  bool async_ = false;
};

using XmlDocumentPtr = std::shared_ptr<XmlDocument>;

}  // namespace OrvaForm
