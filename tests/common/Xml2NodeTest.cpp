/*
 * Exercises Xml2Node, a view onto nodes of an Xml2Document, and XmlNodePtr, the owning pointer
 * that RemoveChild and CloneFrom return and that AppendChild takes back by move. The tests cover
 * nodes that outlive their document, copies between documents, attribute replacement, content and
 * navigation, CDATA escaping and namespace declarations. A default Xml2Node refers to nothing, and
 * every operation on it is expected to do nothing and return an empty or invalid result.
 */
#include <gtest/gtest.h>

#include "common/SystemNamespace.h"
#include "common/Xml2Document.h"

namespace {

// Ownership cases are meant to be run under AddressSanitizer too: every node
// here is freed exactly once, whichever of node and document goes first.
TEST(Xml2NodeTest, ARemovedChildOutlivesItsDocument) {
  // Declared outside the document's scope, so the detached node is still alive after the document
  // is destroyed.
  XmlNodePtr removed;
  {
    Xml2Document document;
    ASSERT_TRUE(document.LoadString(wxString("<a xmlns=\"") + kSystemNamespaceUri +
                                        "\"><signature id=\"x\">old</signature><b/></a>",
                                    true));
    Xml2Node root = document.GetRoot();
    removed = root.RemoveChild(document.FindNode("/a/signature"));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(root.GetChildCount(), 1);
    // Once detached, the node no longer belongs to root, so removing it again returns null.
    EXPECT_EQ(root.RemoveChild(Xml2Node(removed.get())), nullptr) << "no longer its child";
    EXPECT_EQ(document.NodeToString(root), wxString("<a xmlns=\"") + kSystemNamespaceUri + "\">\n  <b/>\n</a>");
  }
  EXPECT_EQ(Xml2Node(removed.get()).GetContent(), "old");
}

TEST(Xml2NodeTest, ACloneIsIndependentOfTheOriginal) {
  XmlNodePtr copy;
  {
    Xml2Document document;
    ASSERT_TRUE(document.LoadString(wxString("<a xmlns=\"") + kSystemNamespaceUri + "\"><b><c>x</c></b></a>", true));
    // CloneFrom returns an owning deep copy that still holds after its source document is gone.
    copy = Xml2Node::CloneFrom(document.FindNode("/a/b"));
    ASSERT_NE(copy, nullptr);
  }
  Xml2Node node(copy.get());
  EXPECT_EQ(node.GetContent(), "x");
  EXPECT_TRUE(node.HasDefaultNamespace()) << "the copy declares what it uses";

  Xml2Document target;
  ASSERT_TRUE(target.LoadString("<t/>", true));
  // AppendChild takes ownership from the moved pointer and returns a view of the node now linked
  // into the target.
  Xml2Node linked = target.GetRoot().AppendChild(std::move(copy));
  EXPECT_TRUE(linked.IsValid());
  EXPECT_EQ(target.GetNodeContent("/t"), "x");
}

TEST(Xml2NodeTest, AppendCopyPutsTheCopyIntoThisNodesNamespace) {
  Xml2Document description;
  ASSERT_TRUE(description.LoadString("<sysinfo><report Title=\"r\"><cpu>x</cpu></report></sysinfo>", true));
  Xml2Document results;
  ASSERT_TRUE(results.LoadString("<results/>", true));
  results.SetSchemaLocation("Results.xsd");
  Xml2Node data = results.GetRoot().NewChild("data");
  // The copy is placed in data's namespace, so the expected serialisation below carries no
  // namespace declaration.
  Xml2Node copy = data.AppendCopy(description.GetRoot());
  EXPECT_EQ(copy.GetName(), "sysinfo");
  EXPECT_EQ(results.GetNodeContent("/results/data/sysinfo/report/cpu"), "x");
  EXPECT_EQ(results.NodeToString(copy), "<sysinfo>\n  <report Title=\"r\">\n    <cpu>x</cpu>\n  </report>\n</sysinfo>");
}

TEST(Xml2NodeTest, AttributesAreSetNotDuplicatedAndFoundInAnyNamespace) {
  Xml2Document document;
  ASSERT_TRUE(document.LoadString("<a xmlns:p=\"urn:p\" p:x=\"1\"/>", true));
  Xml2Node root = document.GetRoot();
  // HasProp and GetProp match by local name, so the attribute written p:x is found as "x".
  EXPECT_TRUE(root.HasProp("x"));
  EXPECT_EQ(root.GetProp("x", "d"), "1");
  EXPECT_EQ(root.GetProp("y", "d"), "d");
  // A second NewProp with the same name replaces the value instead of adding an attribute. With
  // prefix "p" it replaces p:x, which keeps its place before y.
  EXPECT_TRUE(root.NewProp("y", "2"));
  EXPECT_TRUE(root.NewProp("y", "3"));
  EXPECT_TRUE(root.NewProp("x", "4", "p"));
  EXPECT_EQ(document.NodeToString(root), "<a xmlns:p=\"urn:p\" p:x=\"4\" y=\"3\"/>");
}

TEST(Xml2NodeTest, ContentAndNavigation) {
  Xml2Document document;
  ASSERT_TRUE(document.LoadString("<a><b>x<c>y</c></b><!--n--><d/></a>", true));
  Xml2Node root = document.GetRoot();
  // The count covers the comment node too: b, the comment and d make 3.
  EXPECT_EQ(root.GetChildCount(), 3);
  // Content joins the text of descendant elements, "x" from b and "y" from c.
  EXPECT_EQ(root.GetContent(), "xy") << "text of elements, not comments";
  Xml2Node b = root.GetFirstChild();
  EXPECT_TRUE(b.IsElement());
  EXPECT_TRUE(b.GetFirstChild().IsText());
  EXPECT_TRUE(b.GetParent().IsSame(root));
  EXPECT_EQ(root.FindChildElement("d").GetName(), "d");
  // The comment is not an element, so searching by its text finds nothing.
  EXPECT_FALSE(root.FindChildElement("n").IsValid());

  b.SetContent("");
  EXPECT_EQ(b.GetChildCount(), 0);
  // SetContent takes plain text, and serialisation escapes the ampersand and the angle brackets.
  b.SetContent("R&D <x>");
  EXPECT_EQ(document.NodeToString(b), "<b>R&amp;D &lt;x&gt;</b>");
  b.SetName("e");
  EXPECT_EQ(document.FindNode("/a/e").GetContent(), "R&D <x>");

  // A default-constructed node refers to nothing.
  Xml2Node empty;
  EXPECT_FALSE(empty.NewChild("x").IsValid());
  EXPECT_EQ(empty.GetContent(), "");
  EXPECT_EQ(empty.GetChildCount(), 0);
  EXPECT_EQ(empty.RemoveChild(b), nullptr);
}

TEST(Xml2NodeTest, CDataHoldingItsOwnTerminatorIsSplit) {
  Xml2Document document;
  ASSERT_TRUE(document.LoadString("<a/>", true));
  // The text contains "]]>", which would end a CDATA section early. It is split after "]]", so the
  // first section ends and a new one begins with ">". Reading the document back joins the pieces
  // into "x]]>y".
  document.GetRoot().AddCData("x]]>y");
  wxString text = document.ToString(false);
  EXPECT_EQ(text, "<?xml version=\"1.0\"?>\n<a><![CDATA[x]]]]><![CDATA[>y]]></a>\n");
  Xml2Document reread;
  ASSERT_TRUE(reread.LoadString(text, true));
  EXPECT_EQ(reread.GetNodeContent("/a"), "x]]>y");
}

TEST(Xml2NodeTest, NamespacesAreDeclaredAndApplied) {
  Xml2Document document;
  ASSERT_TRUE(document.LoadString("<a><b><c/></b></a>", true));
  Xml2Node root = document.GetRoot();
  // SetNamespace only accepts a namespace already declared on the element.
  EXPECT_FALSE(root.SetNamespace("urn:x")) << "not declared yet";
  EXPECT_TRUE(root.AddNamespace("urn:x", ""));
  EXPECT_FALSE(root.AddNamespace("urn:y", "")) << "one default namespace per element";
  EXPECT_TRUE(root.SetNamespace("urn:x"));
  EXPECT_TRUE(root.HasDefaultNamespace());
  // Applies the namespace to every descendant. NewChild then takes the parent's namespace.
  root.SetNamespaceRecursive(root.GetNamespace());
  EXPECT_TRUE(root.GetFirstChild().GetFirstChild().HasDefaultNamespace());
  EXPECT_EQ(root.NewChild("d").GetNamespace(), root.GetNamespace());
}

}  // namespace
