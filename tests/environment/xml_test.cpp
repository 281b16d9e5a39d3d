/*
 * Loads XML through SharedBasics, from files and from text, and checks the resulting document, its
 * nodes and its parse error. Loading does not throw in these tests: bad input still yields a
 * document object, but one without a root element and with the fault described in ParseError.
 * Nodes taken from a document stay usable on their own, even after it is reloaded or released. The
 * remaining tests fix how sources are found, how entities are left alone and how a declared
 * encoding is ignored for text already in memory.
 */
#include <gtest/gtest.h>

#include "EnvironmentTestSupport.h"
#include "OrvaForm/CBasics.h"
#include "OrvaForm/Error.h"

namespace OrvaForm {
namespace {

using testing::DataFile;

Text DataPath(const std::string& name) { return FromUtf8(DataFile(name)); }

// Typed values stay text, so Epsilon is "0.005" and not a number. NodeName keeps the prefix
// "cfg:", BaseName drops it. Lookups that find nothing give empty results: a null node, an empty
// attribute, an empty text from a null node. A path that cannot be parsed throws instead.
TEST(XmlDocumentTest, ReadsElementsNamesAndTypedValues) {
  auto doc = SharedBasics()->LoadXmlDocument(DataPath("xml/config.xml"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->ParseError().ErrorCode(), 0);
  XmlNode config = doc->SelectSingleNode(u"Config");
  ASSERT_FALSE(config.IsNull());
  const auto children = config.ChildElements();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0].BaseName(), u"Epsilon");
  EXPECT_EQ(children[0].NodeTypedValue(), Variant(u"0.005"));
  EXPECT_EQ(children[1].NodeName(), u"cfg:FactorAbsolutAccurracy");
  EXPECT_EQ(children[1].BaseName(), u"FactorAbsolutAccurracy");
  EXPECT_EQ(children[1].InnerText(), u"3");  // blanks and line ends around it dropped
  EXPECT_EQ(children[2].InnerText(), u"xyz");
  EXPECT_EQ(children[2].Attribute(u"a"), u"1");
  EXPECT_EQ(children[2].Attribute(u"none"), u"");

  // The union finds one Epsilon and one Nested/b, hence two nodes.
  EXPECT_EQ(doc->SelectNodes(u"//Epsilon | //Nested/b").size(), 2u);
  EXPECT_TRUE(doc->SelectSingleNode(u"Missing").IsNull());
  EXPECT_EQ(XmlNode().InnerText(), u"");
  EXPECT_THROW(doc->SelectNodes(u"Config[["), Error);
}

TEST(XmlDocumentTest, MalformedInputGivesAnEmptyDocumentWithThePlaceOfTheFault) {
  auto fromText = SharedBasics()->LoadXmlString(u"<Config>\n  <Epsilon>1</Config>");
  ASSERT_TRUE(fromText);
  EXPECT_TRUE(fromText->DocumentElement().IsNull());
  EXPECT_TRUE(fromText->SelectNodes(u"//*").empty());
  EXPECT_NE(fromText->ParseError().ErrorCode(), 0);
  EXPECT_EQ(fromText->ParseError().Line(), 2);

  auto fromFile = SharedBasics()->LoadXmlDocument(DataPath("xml/malformed.xml"));
  ASSERT_TRUE(fromFile);
  EXPECT_TRUE(fromFile->DocumentElement().IsNull());
  EXPECT_EQ(fromFile->ParseError().Line(), 4);
  EXPECT_NE(fromFile->ParseError().Reason().find(u"malformed.xml"), Text::npos);

  // A missing file and a network source fail in the same way. The error is there as soon as the
  // call returns, although the document reports itself as asynchronous, and Url gives the source
  // back exactly as passed.
  for (const char16_t* source : {u"/nonexistent/dir/x.xml", u"http://192.0.2.1/config.xml"}) {
    SCOPED_TRACE(ToUtf8(source));
    auto missing = SharedBasics()->LoadXmlDocument(source, true);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->Async());
    EXPECT_TRUE(missing->DocumentElement().IsNull());
    EXPECT_NE(missing->ParseError().ErrorCode(), 0);
    EXPECT_EQ(missing->ParseError().Url(), source);
  }
  EXPECT_TRUE(SharedBasics()->LoadXmlString(u"")->DocumentElement().IsNull());
}

// The last source is spelled in another case than the path loaded above, so on a file system that
// tells cases apart the loader has to search for the file.
TEST(XmlDocumentTest, FileUrlsAndCaseBlindPathsFindTheFile) {
  const Text path = DataPath("xml/config.xml");
  for (const Text& source : {u"file://" + path, u"file:" + path, DataPath("XML/Config.XML")}) {
    SCOPED_TRACE(ToUtf8(source));
    auto doc = SharedBasics()->LoadXmlDocument(source);
    EXPECT_FALSE(doc->SelectSingleNode(u"Config/Epsilon").IsNull());
  }
}

// Both documents still load and their elements can be read; what must not appear in the text is
// the content that the declaration points to.
TEST(XmlDocumentTest, DocumentTypeDeclarationsAreNeverResolved) {
  for (const char* name : {"xml/external_entity.xml", "xml/external_dtd.xml"}) {
    SCOPED_TRACE(name);
    auto doc = SharedBasics()->LoadXmlDocument(DataPath(name));
    XmlNode epsilon = doc->SelectSingleNode(u"Config/Epsilon");
    ASSERT_FALSE(epsilon.IsNull());
    EXPECT_EQ(epsilon.InnerText().find(u"SECRET"), Text::npos);
  }
  auto doc = SharedBasics()->LoadXmlDocument(DataPath("xml/external_entity.xml"));
  EXPECT_EQ(doc->SelectSingleNode(u"Config/Epsilon").InnerText(), u"&secret;");  // left as written
}

// The reference stays in the text as a name, so the nested declarations cost no memory however
// large their expansion would be.
TEST(XmlDocumentTest, NestedEntityDeclarationsDoNotExpand) {
  auto doc = SharedBasics()->LoadXmlDocument(DataPath("xml/billion_laughs.xml"));
  XmlNode root = doc->DocumentElement();
  ASSERT_FALSE(root.IsNull());
  EXPECT_EQ(root.InnerText(), u"&lol9;");
}

// LoadXml replaces the content while b still belongs to the old tree, so b must share ownership of
// that tree and not just point into the document. After the reset, b is all that refers to it.
TEST(XmlDocumentTest, NodesKeepTheirDocumentAliveAcrossReloads) {
  auto doc = SharedBasics()->LoadXmlString(u"<a><b>1</b></a>");
  XmlNode b = doc->SelectSingleNode(u"a/b");
  doc->LoadXml(u"<c/>");
  EXPECT_EQ(b.InnerText(), u"1");
  doc.reset();
  EXPECT_EQ(b.BaseName(), u"b");
}

// The characters are decoded already, so following the declaration would spoil them: U+00FC is C3
// BC in UTF-8, which read as ISO-8859-1 would give two characters. The euro sign U+20AC does not
// exist in ISO-8859-1 at all, yet has to survive in a text that declares it.
TEST(XmlDocumentTest, ATextIsReadAsTheCharactersItHoldsWhateverEncodingItDeclares) {
  const struct {
    const char16_t* xml;
    const char16_t* text;
  } cases[] = {
      {u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Gr\u00FC\u00DFe \u20AC</a>", u"Gr\u00FC\u00DFe \u20AC"},
      {u"<?xml version='1.0' encoding='latin1'?><a>\u00E4</a>", u"\u00E4"},
      {u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\u00E4</a>", u"\u00E4"},
      {u"<a>\u00E4</a>", u"\u00E4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.xml));
    auto doc = SharedBasics()->LoadXmlString(c.xml);
    EXPECT_EQ(doc->DocumentElement().InnerText(), c.text);
  }
}

}  // namespace
}  // namespace OrvaForm
