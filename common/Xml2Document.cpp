/*
 * Wraps one libxml2 document and controls how it is parsed, written and queried. Load sets up a
 * parser context with DOCTYPE refusal and a size limit, parses a file or UTF-8 text, checks that
 * the declared encoding is writable and then optionally validates through Xml2Schema. Save,
 * ToString and NodeToString serialise the tree, using the held encoding_ where one is set.
 * Evaluate runs XPath and first rewrites element steps into the system namespace whenever the root
 * has a default namespace. CreateNode, SetNodeContent and SetSchemaLocation build on FindNode.
 * Library initialisation and the per-thread error handler must be in place before any parse, which
 * the constructor and Load ensure.
 */
#include "common/Xml2Document.h"

#include <mutex>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlschemastypes.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "common/SystemNamespace.h"
#include "common/FileSizeLimits.h"
#include "common/Utils.h"
#include "common/Xml2Schema.h"
#include "common/XmlText.h"
#include "platform/AtomicFile.h"

namespace {

// No blank text nodes (formatting regenerates them), no shared dictionary
// (nodes are freed on their own), never the network. Entities stay
// unexpanded and no DTD is loaded: those options are simply not given.
constexpr int kParseOptions = XML_PARSE_NOBLANKS | XML_PARSE_NODICT | XML_PARSE_NONET;

// These deleters let unique_ptr own libxml2 objects, so every early return in Load, Save and
// Evaluate frees what was created.
struct ParserContextDeleter {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
struct XPathContextDeleter {
  void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct XPathObjectDeleter {
  void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};
struct XmlBufferDeleter {
  void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};
struct XmlMemoryDeleter {
  void operator()(xmlChar* memory) const { xmlFree(memory); }
};

// Runs at most once per process through call_once, and the constructor calls it, so no document
// can parse before the library is set up.
void InitialiseLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    // The schema parser fills libxml2's table of built-in types on its first
    // use, unguarded: two threads validating at once for the first time would
    // both fill it, and one table would be lost.
    xmlSchemaInitTypes();
    // Schemas and anything else libxml2 might fetch by itself stay local.
    xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
    // This sets the default error handler for threads started later; the constructor and Load also
    // set it on the current thread.
    xmlThrDefSetGenericErrorFunc(nullptr, XmlGenericErrorHandler);
  });
}

// None of the system's documents has a document type declaration, and one
// from outside could only bring entities (external files, expansion bombs):
// the parse stops at its start.
void RefuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  // The SAX user data here is the parser context itself. Before parsing, Load pointed its _private
  // at the local refusedDocumentType flag.
  auto* parser = static_cast<xmlParserCtxt*>(context);
  *static_cast<bool*>(parser->_private) = true;
  // Stopping only ends the parse. Load then sees the flag, returns false and lets DocPtr free
  // whatever partial tree was built.
  xmlStopParser(parser);
}

// The encoding that a text's XML declaration names, or "".
wxString DeclaredEncoding(const wxString& text) {
  size_t start = !text.empty() && text[0] == wxUniChar(0xFEFF) ? 1 : 0;
  if (text.compare(start, 5, "<?xml") != 0) return wxString();
  size_t end = text.find("?>", start);
  if (end == wxString::npos) return wxString();
  wxString declaration = text.substr(start, end - start);
  // The first "encoding" anywhere inside the declaration is used, and spaces are allowed around
  // '='.
  size_t pos = declaration.find("encoding");
  if (pos == wxString::npos) return wxString();
  pos += 8;
  while (pos < declaration.length() && wxIsspace(declaration[pos])) ++pos;
  if (pos >= declaration.length() || declaration[pos] != '=') return wxString();
  ++pos;
  while (pos < declaration.length() && wxIsspace(declaration[pos])) ++pos;
  if (pos >= declaration.length() || (declaration[pos] != '"' && declaration[pos] != '\'')) return wxString();
  wxUniChar quote = declaration[pos];
  size_t close = declaration.find(quote, pos + 1);
  if (close == wxString::npos) return wxString();
  // Example: for <?xml version="1.0" encoding = 'ISO-8859-1'?> the quote is ', and the text
  // between the two quotes, ISO-8859-1, is returned.
  return declaration.substr(pos + 1, close - pos - 1);
}

// A handler is looked up only to test that one exists, and it is closed again at once.
bool CanWriteEncoding(const xmlChar* name) {
  xmlCharEncodingHandler* handler = xmlFindCharEncodingHandler(reinterpret_cast<const char*>(name));
  if (handler == nullptr) return false;
  xmlCharEncCloseFunc(handler);
  return true;
}

wxString LastParserError(const xmlParserCtxt* parser) {
  // lastError holds the parser's most recent error; when there is none, the fallback text "no
  // document" is used.
  wxString message = FromCString(parser->lastError.message);
  message.Trim();
  // The message may quote the text, which may be a peer's.
  return message.empty() ? wxString("no document") : ShownInLog(message, 256);
}

// Steps that begin with '.', '@' or '*', or that contain '(' or ':', count as non-element steps. A
// predicate does not disqualify a step: "a[1]" is still prefixed.
bool IsElementNameStep(const wxString& step) {
  if (step.empty()) return false;
  wxUniChar first = step[0];
  if (first == '.' || first == '@' || first == '*') return false;
  return !step.Contains("(") && !step.Contains(":");
}

}  // namespace

// Example: "/a/b" splits at each '/' into "", "a" and "b". The empty first step gets no prefix,
// which gives "/<prefix>:a/<prefix>:b". In "//item" the two empty steps keep both slashes.
wxString AddSystemNamespacePrefix(const wxString& path) {
  const wxString prefix = wxString(kSystemNamespacePrefix) + ":";
  wxString rewritten;
  rewritten.reserve(path.length() + 32);
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    wxString step = path.substr(start, slash == wxString::npos ? wxString::npos : slash - start);
    if (IsElementNameStep(step)) rewritten += prefix;
    rewritten += step;
    if (slash == wxString::npos) break;
    rewritten += '/';
    start = slash + 1;
  }
  return rewritten;
}

// A new document is an empty version-1.0 tree that counts as valid. GetRoot therefore gives a null
// node rather than failing.
Xml2Document::Xml2Document() : sizeLimit_(MAX_XML_FILE_BYTES), sizeKind_("XML file") {
  InitialiseLibraryOnce();
  // libxml2 keeps this per thread; whichever thread makes a document gets it.
  xmlSetGenericErrorFunc(nullptr, XmlGenericErrorHandler);
  doc_.reset(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
}

Xml2Document::~Xml2Document() = default;

void Xml2Document::ReplaceDocument(DocPtr doc) { doc_ = std::move(doc); }

// With no tree the verdict is false and no schema is consulted. Otherwise Xml2Schema works on this
// document's tree.
bool Xml2Document::Validate() {
  if (doc_ == nullptr) {
    valid_ = false;
    return false;
  }
  Xml2Schema schema(*this);
  valid_ = schema.Validate();
  return valid_;
}

void Xml2Document::SetSizeLimit(uint64_t bytes, const wxString& kind) {
  sizeLimit_ = bytes;
  sizeKind_ = kind;
}

bool Xml2Document::LoadFile(const wxString& fileName, bool validate) {
  return Load(Source::kFile, fileName, validate);
}

bool Xml2Document::LoadString(const wxString& text, bool validate) {
  // The result of Load is ignored, so text that parses but fails validation reports false here,
  // unlike LoadFile.
  Load(Source::kText, text, validate);
  return IsValid();
}

bool Xml2Document::Load(Source source, const wxString& input, bool validate) {
  const char* method = source == Source::kFile ? "Xml2Document::LoadFile" : "Xml2Document::LoadString";
  // The handler is per thread, so it is set again for whichever thread is loading now.
  xmlSetGenericErrorFunc(nullptr, XmlGenericErrorHandler);
  // What libxml2 said without ending its line belongs to this load.
  struct FlushAtEnd {
    // The destructor runs on every return path, so even an early refusal flushes the error text
    // libxml2 left unfinished.
    ~FlushAtEnd() { FlushXmlGenericErrorLine(); }
  } flushAtEnd;
  // The old tree is freed before parsing, so any failure below leaves the document without a tree
  // and IsValid false.
  ReplaceDocument(nullptr);
  encoding_.clear();

  std::unique_ptr<xmlParserCtxt, ParserContextDeleter> parser(xmlNewParserCtxt());
  if (parser == nullptr) {
    wxLogWarning("%s: unable to create a parser", method);
    return false;
  }
  bool refusedDocumentType = false;
  // _private points at a flag on this stack frame. That works because the parser never outlives
  // this call.
  parser->_private = &refusedDocumentType;
  // Replacing the SAX internalSubset callback makes any DOCTYPE, with or without an internal
  // subset, trip the refusal.
  parser->sax->internalSubset = RefuseDocumentType;

  xmlDoc* parsed = nullptr;
  wxString name;
  if (source == Source::kFile) {
    name = input;
    wxFileName absolute(input);
    absolute.MakeAbsolute();
    // The size check and the read both use the absolute path, so both refer to the same file.
    if (!CheckFileSize(method, absolute.GetFullPath(), sizeLimit_, sizeKind_)) return false;
    std::string encoding = ToCString(encoding_);
    parsed = xmlCtxtReadFile(parser.get(), ToCString(absolute.GetFullPath()).c_str(),
                             encoding.empty() ? nullptr : encoding.c_str(), kParseOptions);
  } else {
    // The bytes are ours, always UTF-8, whatever the declaration says; the
    // declared name is kept so that the document is written out as declared.
    std::string bytes = ToCString(input);
    // The limit counts UTF-8 bytes, not characters; for example, each 'é' counts as 2.
    if (bytes.size() > sizeLimit_) {
      wxLogWarning("%s: the text is %llu bytes, more than the %llu a %s may have", method,
                   static_cast<unsigned long long>(bytes.size()), static_cast<unsigned long long>(sizeLimit_),
                   sizeKind_);
      return false;
    }
    // XML_PARSE_IGNORE_ENC makes libxml2 read the bytes as UTF-8 even when the declaration names
    // another encoding. The cast to int relies on the size limit above.
    parsed = xmlCtxtReadMemory(parser.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                               kParseOptions | XML_PARSE_IGNORE_ENC);
    if (parsed != nullptr) {
      wxString declared = DeclaredEncoding(input);
      // The declared name is put back on the tree, so that Save and ToString later write in the
      // declared encoding.
      if (!declared.empty()) parsed->encoding = xmlStrdup(XmlChars(ToXmlString(declared)));
    }
  }
  DocPtr document(parsed);
  // A declared encoding that libxml2 cannot write would make the document
  // impossible to save or send; the file reader refuses it likewise.
  if (document != nullptr && document->encoding != nullptr && !CanWriteEncoding(document->encoding)) {
    wxLogWarning("%s: unsupported encoding '%s'", method, ShownInLog(FromCString(document->encoding)));
    return false;
  }

  // This is checked before the null-document case, so a refused DOCTYPE is reported as such rather
  // than as a generic parse error.
  if (refusedDocumentType) {
    wxLogWarning("%s: document type declarations are not accepted%s", method,
                 source == Source::kFile ? " (" + name + ")" : wxString());
    return false;
  }
  if (document == nullptr) {
    if (source == Source::kFile)
      wxLogWarning("%s: unable to parse %s: %s", method, name, LastParserError(parser.get()));
    else
      wxLogWarning("%s: unable to parse the text: %s", method, LastParserError(parser.get()));
    return false;
  }
  ReplaceDocument(std::move(document));
  // From here on, serialisation uses the encoding the parsed document declared.
  encoding_ = FromCString(doc_->encoding);
  // valid_ is set true before the optional validation, so an unvalidated load counts as valid and
  // Validate can only lower the verdict.
  valid_ = true;
  if (validate) Validate();
  return true;
}

wxString Xml2Document::OutputEncoding() const {
  if (!encoding_.empty()) return encoding_;
  return doc_ == nullptr ? wxString() : FromCString(doc_->encoding);
}

int Xml2Document::Save(const wxString& fileName) const {
  // An invalid document is never written, so an existing file is left untouched.
  if (!IsValid()) return -1;
  std::string held = ToCString(encoding_);
  xmlChar* memory = nullptr;
  int size = 0;
  // Passing a null encoding leaves the choice to libxml2, which writes the document's declared
  // encoding or UTF-8.
  xmlDocDumpFormatMemoryEnc(doc_.get(), &memory, &size, held.empty() ? nullptr : held.c_str(), 1);
  std::unique_ptr<xmlChar, XmlMemoryDeleter> bytes(memory);
  wxString path = wxFileName(fileName).GetFullPath();
  if (bytes == nullptr) {
    wxLogWarning("%s: unable to serialise the document for %s (encoding '%s')", "Xml2Document::Save", path,
                 OutputEncoding());
    return -1;
  }
  // The bytes are written beside the target and only Commit puts them in place, so a failed write
  // leaves the old file whole.
  platform::AtomicFile file(path);
  if (!file.Create() || !file.Write(bytes.get(), static_cast<size_t>(size)) || !file.Commit()) {
    wxLogWarning("%s: unable to write %s", "Xml2Document::Save", path);
    return -1;
  }
  // The count returned is the serialised length in the output encoding, not a character count.
  return size;
}

bool Xml2Document::SerialiseWhole(bool format, wxString& text) const {
  if (!IsValid()) return false;
  std::string held = ToCString(encoding_);
  xmlChar* memory = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(doc_.get(), &memory, &size, held.empty() ? nullptr : held.c_str(), format ? 1 : 0);
  std::unique_ptr<xmlChar, XmlMemoryDeleter> bytes(memory);
  // An empty serialisation counts as failure, just like a null buffer.
  if (bytes == nullptr || size <= 0) return false;
  // The bytes are turned back into text using the same encoding they were written in.
  return DecodeSerialisation(reinterpret_cast<const char*>(bytes.get()), static_cast<size_t>(size), OutputEncoding(),
                             text);
}

wxString Xml2Document::ToString(bool format) const {
  if (!IsValid()) return wxString();
  wxString text;
  if (!SerialiseWhole(format, text))
    wxLogWarning("%s: unable to serialise the document (encoding '%s')", "Xml2Document::ToString", OutputEncoding());
  return text;
}

wxString Xml2Document::NodeToString(const Xml2Node& node) const {
  if (doc_ == nullptr || !node.IsValid()) return wxString();
  std::unique_ptr<xmlBuffer, XmlBufferDeleter> buffer(xmlBufferCreate());
  if (buffer == nullptr) return wxString();
  // A lone node is always dumped as UTF-8, whatever the document declares.
  if (xmlNodeDump(buffer.get(), doc_.get(), node.GetXmlNode(), 0, 1) < 0) return wxString();
  return FromCString(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                     static_cast<size_t>(xmlBufferLength(buffer.get())));
}

wxString Xml2Document::GetEncoding() const {
  if (!IsValid()) return wxString();
  return FromCString(doc_->encoding);
}

void Xml2Document::SetVersion(const wxString& version) {
  if (!IsValid()) return;
  // The previous version string belongs to the tree and is freed before the copy replaces it.
  xmlFree(const_cast<xmlChar*>(doc_->version));
  doc_->version = xmlStrdup(XmlChars(ToXmlString(version)));
}

Xml2Node Xml2Document::GetRoot() const {
  if (!IsValid()) return Xml2Node();
  return Xml2Node(xmlDocGetRootElement(doc_.get()));
}

XmlNodePtr Xml2Document::SetRoot(XmlNodePtr root) {
  if (doc_ == nullptr || root == nullptr) return nullptr;
  // Ownership of the new root passes to the tree. The previous root is detached from the document,
  // so the caller's XmlNodePtr can free it on its own.
  xmlNode* previous = xmlDocSetRootElement(doc_.get(), root.release());
  if (previous != nullptr) xmlSetTreeDoc(previous, nullptr);
  return XmlNodePtr(previous);
}

Xml2NodeArray Xml2Document::Evaluate(const char* method, const Xml2Node& context, const wxString& path,
                                     bool firstOnly) const {
  if (!IsValid()) return {};
  // A fresh XPath context is made for each call, so no namespace registration carries over from
  // one query to the next.
  std::unique_ptr<xmlXPathContext, XPathContextDeleter> xpath(xmlXPathNewContext(doc_.get()));
  if (xpath == nullptr) {
    wxLogWarning("%s: unable to create XPath context", method);
    return {};
  }
  // Without a valid context node, evaluation starts at the document node, so only absolute paths
  // find anything.
  if (context.IsValid()) xpath->node = context.GetXmlNode();
  Xml2Node root(xmlDocGetRootElement(doc_.get()));
  if (!root.IsValid()) {
    wxLogWarning("%s: invalid root element", method);
    return {};
  }
  wxString expression = path;
  // The prefix names the system's namespace even when the root's default
  // namespace is another one: every document the system writes uses its own.
  if (root.HasDefaultNamespace()) {
    xmlXPathRegisterNs(xpath.get(), reinterpret_cast<const xmlChar*>(kSystemNamespacePrefix),
                       reinterpret_cast<const xmlChar*>(kSystemNamespaceUri));
    expression = AddSystemNamespacePrefix(path);
  }
  std::unique_ptr<xmlXPathObject, XPathObjectDeleter> result(
      xmlXPathEvalExpression(XmlChars(ToXmlString(expression)), xpath.get()));
  if (result == nullptr) {
    wxLogWarning("%s: unable to evaluate expression '%s'", method, expression);
    return {};
  }
  Xml2NodeArray nodes;
  // Number, string and boolean results give an empty array rather than an error.
  if (result->type != XPATH_NODESET || result->nodesetval == nullptr) return nodes;
  for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
    xmlNode* node = result->nodesetval->nodeTab[i];
    // Namespace nodes in a node set are copies that die with the result.
    if (node == nullptr || node->type == XML_NAMESPACE_DECL) continue;
    nodes.push_back(Xml2Node(node));
    // In firstOnly mode the loop stops after the first kept node, so a skipped namespace node does
    // not use up the single result.
    if (firstOnly) break;
  }
  return nodes;
}

Xml2Node Xml2Document::XPath(const Xml2Node& context, const wxString& path) const {
  Xml2NodeArray nodes = Evaluate("Xml2Document::XPath", context, path, true);
  return nodes.empty() ? Xml2Node() : nodes.front();
}

Xml2NodeArray Xml2Document::SelectNodes(const Xml2Node& context, const wxString& path) const {
  return Evaluate("Xml2Document::SelectNodes", context, path, false);
}

wxString Xml2Document::GetNodeContent(const wxString& path) const { return FindNode(path).GetContent(); }

bool Xml2Document::CreateNode(const wxString& path) {
  const char* method = "Xml2Document::CreateNode";
  if (!IsValid()) {
    wxLogVerbose("%s: invalid XML document", method);
    return false;
  }
  wxString target = path;
  // Only one trailing slash is dropped, so "/a/b/" names the same element as "/a/b".
  if (target.EndsWith("/")) target.RemoveLast();
  // An existing element, or a match of any kind, ends the call with true and changes nothing.
  if (FindNode(target).IsValid()) return true;

  size_t slash = target.rfind('/');
  // A relative path (no slash) or a top-level path like "/root" (slash at 0) is refused, so the
  // root is never created here.
  if (slash == wxString::npos || slash == 0) {
    wxLogVerbose("%s: failed to parse path %s", method, path);
    return false;
  }
  wxString parentPath = target.substr(0, slash);
  wxString name = target.substr(slash + 1);
  Xml2Node parent = FindNode(parentPath);
  // Missing ancestors are made top-down by recursion. Example: with only /a present, "/a/b/c"
  // first runs CreateNode("/a/b"), which adds b under a, and then c is added under b.
  if (!parent.IsValid() && CreateNode(parentPath)) parent = FindNode(parentPath);
  // A step that is no element name ("a[1]", "@x") would be written out as a
  // broken element and make the whole file unreadable.
  bool validName = xmlValidateName(XmlChars(ToXmlString(name)), 0) == 0;
  if (!parent.IsValid() || !parent.IsElement() || !validName) {
    wxLogVerbose("%s: failed to create node %s", method, path);
    return false;
  }
  return parent.NewChild(name).IsValid();
}

bool Xml2Document::SetNodeContent(const wxString& path, const wxString& text) {
  const char* method = "Xml2Document::SetNodeContent";
  if (!IsValid()) {
    wxLogVerbose("%s: invalid XML document", method);
    return false;
  }
  // This also succeeds for an element that already exists, and the content then replaces that
  // element's existing content.
  if (!CreateNode(path)) {
    wxLogVerbose("%s: failed to create node %s", method, path);
    return false;
  }
  // The content goes to the first match in document order, even when the path selects several
  // nodes.
  Xml2Node node = FindNode(path);
  if (!node.IsValid()) {
    wxLogVerbose("%s: failed to find node %s", method, path);
    return false;
  }
  node.SetContent(text);
  return true;
}

void Xml2Document::SetSchemaLocation(const wxString& schemaFile) {
  Xml2Node root = GetRoot();
  if (!root.IsValid()) return;
  xmlNode* node = root.GetXmlNode();
  // Declarations and the attribute are reused when present: a file read back
  // and written again must not carry them twice.
  xmlNs* defaultNs = xmlSearchNs(doc_.get(), node, nullptr);
  if (defaultNs == nullptr || !xmlStrEqual(defaultNs->href, reinterpret_cast<const xmlChar*>(kSystemNamespaceUri))) {
    root.AddNamespace(kSystemNamespaceUri, wxString());
  }
  root.SetNamespace(kSystemNamespaceUri);
  xmlNs* instanceNs = xmlSearchNsByHref(doc_.get(), node, reinterpret_cast<const xmlChar*>(kSchemaInstanceNamespaceUri));
  if (instanceNs == nullptr) root.AddNamespace(kSchemaInstanceNamespaceUri, kSchemaInstancePrefix);
  // The search is repeated to get the xmlNs that AddNamespace may just have created, since its
  // handle is not kept.
  xmlNs* prefixed = xmlSearchNsByHref(doc_.get(), node, reinterpret_cast<const xmlChar*>(kSchemaInstanceNamespaceUri));
  wxString value = wxString(kSystemNamespaceUri) + " " + schemaFile;
  // xmlSetNsProp replaces an existing schemaLocation in the same namespace, so a repeat call
  // updates the value rather than adding a second one.
  xmlSetNsProp(node, prefixed, reinterpret_cast<const xmlChar*>("schemaLocation"), XmlChars(ToXmlString(value)));
}
