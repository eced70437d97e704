/*
 * Validates a document against the XML schema named by its root's schemaLocation attribute,
 * looking the file up on a search path shared by the whole process. That path lives in one
 * function-local static guarded by a mutex. It is built lazily from a fixed list of directories,
 * can be replaced by UseSearchPath and is cleared by FreeSearchPath. Validate reads and splits the
 * attribute, resolves the file, and then parses the schema, validates the document and flushes any
 * libxml2 messages still pending. Parser and validator messages go to SchemaErrorHandler, which
 * gathers their pieces in a buffer of each thread's own.
 */
#include "common/Xml2Schema.h"

#include <memory>
#include <mutex>

#include <wx/filename.h>
#include <wx/log.h>

#include "common/FileSizeLimits.h"
#include "common/Utils.h"
#include "common/Xml2Document.h"
#include "common/XmlText.h"

namespace {

// Directories are separated by ":" and each piece goes through ExpandPath when the path is built.
const char kSearchPathText[] = "%BENCHMARK_DIR%/Config/Schema:../Config/Schema:../../Config/Schema:.";
// The attribute is matched by local name only, in any namespace.
const char kAttributeName[] = "schemaLocation";

struct SearchPath {
  std::mutex mutex;
  bool built = false;
  std::vector<wxString> directories;
};

SearchPath& SharedSearchPath() {
  // A function-local static is initialised once, on the first call, even when several threads call
  // at the same time.
  static SearchPath path;
  return path;
}

// The caller holds path.mutex.
void BuildLocked(SearchPath& path) {
  // The built flag makes later calls return at once, and it also keeps a list set by
  // UseSearchPath.
  if (path.built) return;
  // Split before expanding, so that a ":" in a variable's value stays whole.
  path.directories.clear();
  // An escape character of '\0' turns escaping off, so "\" in a piece is kept as it is.
  for (const wxString& piece : wxSplit(kSearchPathText, ':', '\0')) {
    // Empty pieces, such as the one between "::", are skipped.
    if (piece.empty()) continue;
    path.directories.push_back(ExpandPath(piece));
  }
  path.built = true;
}

struct SchemaParserDeleter {
  void operator()(xmlSchemaParserCtxt* context) const { xmlSchemaFreeParserCtxt(context); }
};
struct SchemaDeleter {
  void operator()(xmlSchema* schema) const { xmlSchemaFree(schema); }
};
struct SchemaValidatorDeleter {
  void operator()(xmlSchemaValidCtxt* context) const { xmlSchemaFreeValidCtxt(context); }
};

// The name comes from the document, which may come from anywhere: only a
// name inside one of the search directories is looked at.
bool IsBareFileName(const wxString& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // "a.xsd" passes; "../a.xsd", "dir/a.xsd" and a name holding NUL are rejected.
  return name.find_first_of("/\\") == wxString::npos && name.find(wxUniChar(0)) == wxString::npos;
}

xmlNode* RootOf(const Xml2Document& document) {
  xmlDoc* doc = document.GetXmlDoc();
  return doc == nullptr ? nullptr : xmlDocGetRootElement(doc);
}

}  // namespace

bool SplitSchemaLocation(const wxString& value, wxString& ns, wxString& file) {
  if (value.empty()) return false;
  size_t separator = value.find_first_of(" \t");
  if (separator == wxString::npos) return false;
  // For "urn:x file.xsd", ns is "urn:x" and file is "file.xsd". Two blanks in a row fail, while a
  // trailing blank gives an empty file name, which FindSchemaFile later rejects.
  if (value.find_first_of(" \t", separator + 1) != wxString::npos) return false;
  ns = value.substr(0, separator);
  file = value.substr(separator + 1);
  return true;
}

namespace {
// Each thread has its own buffer, so concurrent validations do not mix their message pieces.
thread_local wxString t_schemaErrorLine;
}  // namespace

void SchemaErrorHandler(void*, const char* format, ...) {
  va_list args;
  va_start(args, format);
  xml_text_detail::CollectErrorPiece(t_schemaErrorLine, format, args);
  va_end(args);
}

Xml2Schema::Xml2Schema(const Xml2Document& document) : document_(document) { BuildSearchPath(); }

void Xml2Schema::BuildSearchPath() {
  SearchPath& path = SharedSearchPath();
  std::lock_guard<std::mutex> lock(path.mutex);
  BuildLocked(path);
}

void Xml2Schema::UseSearchPath(const std::vector<wxString>& directories) {
  SearchPath& path = SharedSearchPath();
  std::lock_guard<std::mutex> lock(path.mutex);
  // Marking the path built stops BuildLocked from overwriting the given list.
  path.directories = directories;
  path.built = true;
}

void Xml2Schema::FreeSearchPath() {
  SearchPath& path = SharedSearchPath();
  std::lock_guard<std::mutex> lock(path.mutex);
  path.directories.clear();
  // The next build reads the environment and current directory as they are at that moment.
  path.built = false;
}

std::vector<wxString> Xml2Schema::GetSearchPath() {
  // Built and copied under one lock: a free in between would hand back an
  // empty path, and a worker's validation would find no schema.
  SearchPath& path = SharedSearchPath();
  std::lock_guard<std::mutex> lock(path.mutex);
  BuildLocked(path);
  // The caller gets a copy and iterates over it without holding the lock.
  return path.directories;
}

wxString Xml2Schema::GetSchemaLocation() const {
  xmlNode* root = RootOf(document_);
  if (root == nullptr) return wxString();
  for (xmlAttr* attr = root->properties; attr != nullptr; attr = attr->next) {
    // The first attribute that matches decides the result, even when its value is empty.
    if (!xmlStrEqual(attr->name, reinterpret_cast<const xmlChar*>(kAttributeName))) continue;
    xmlChar* raw = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attr));
    wxString value = FromCString(raw);
    xmlFree(raw);
    if (value.empty())
      wxLogError("Xml2Schema::HasSchema attribute %s in %s is empty", kAttributeName, FromCString(root->name));
    return value;
  }
  return wxString();
}

bool Xml2Schema::HasSchema() const {
  wxString value = GetSchemaLocation();
  if (value.empty()) return false;
  wxString ns, file;
  if (SplitSchemaLocation(value, ns, file)) return true;
  wxLogError("Xml2Schema::HasSchema attribute %s in %s has invalid format: '%s'", kAttributeName,
             FromCString(RootOf(document_)->name), value);
  return false;
}

wxString Xml2Schema::GetSchemaFile() const {
  wxString ns, file;
  // The result is ignored: a failed split leaves file empty.
  SplitSchemaLocation(GetSchemaLocation(), ns, file);
  return file;
}

wxString Xml2Schema::FindSchemaFile(const wxString& fileName) {
  if (!IsBareFileName(fileName)) {
    wxLogWarning("%s: schema name '%s' is not a bare file name", "Xml2Schema::FindSchemaFile", fileName);
    return wxString();
  }
  // Directories are tried in path order, and the first one holding the file wins.
  for (const wxString& directory : GetSearchPath()) {
    wxFileName candidate(directory, fileName);
    if (!candidate.FileExists()) continue;
    // Makes a path from a relative entry such as "." absolute against the current directory.
    candidate.MakeAbsolute();
    return candidate.GetFullPath();
  }
  return wxString();
}

bool Xml2Schema::Validate() {
  // valid_ is reset first, so each early return reports false.
  valid_ = false;
  if (!HasSchema()) {
    // Both a missing schemaLocation and a malformed one count as valid, because HasSchema returns
    // false for both.
    valid_ = true;
    return valid_;
  }
  const wxString name = GetSchemaFile();
  const wxString path = FindSchemaFile(name);
  if (path.empty()) {
    wxLogWarning("%s: schema %s not found on the schema search path", "Xml2Schema::Validate", name);
    return valid_;
  }
  return ValidateWithFoundFile(path);
}

bool Xml2Schema::ValidateAgainst(const wxString& schemaFile) {
  valid_ = false;
  const wxString path = FindSchemaFile(schemaFile);
  if (path.empty()) {
    wxLogWarning("%s: schema %s not found on the schema search path", "Xml2Schema::ValidateAgainst", schemaFile);
    return valid_;
  }
  return ValidateWithFoundFile(path);
}

bool Xml2Schema::ValidateWithFoundFile(const wxString& path) {
  valid_ = ValidateWithFile(path);
  // What libxml2 said without ending its line belongs to this validation.
  xml_text_detail::FlushErrorLine(t_schemaErrorLine);
  FlushXmlGenericErrorLine();
  return valid_;
}

bool Xml2Schema::ValidateWithFile(const wxString& schemaPath) {
  // The size limit is checked before libxml2 reads the schema.
  if (!CheckFileSize("Xml2Schema::ValidateWithFile", schemaPath, MAX_SCHEMA_FILE_BYTES, "schema")) return false;
  std::string path = ToCString(schemaPath);
  std::unique_ptr<xmlSchemaParserCtxt, SchemaParserDeleter> parser(xmlSchemaNewParserCtxt(path.c_str()));
  if (parser == nullptr) {
    wxLogWarning("%s: unable to read schema %s", "Xml2Schema::ValidateWithFile", schemaPath);
    return false;
  }
  // The handlers are set before parsing, so parse messages are collected too.
  xmlSchemaSetParserErrors(parser.get(), SchemaErrorHandler, SchemaErrorHandler, nullptr);
  std::unique_ptr<xmlSchema, SchemaDeleter> schema(xmlSchemaParse(parser.get()));
  if (schema == nullptr) {
    wxLogWarning("%s: schema %s does not parse", "Xml2Schema::ValidateWithFile", schemaPath);
    return false;
  }
  bool valid = ValidateDocument(schema.get());
  if (!valid)
    wxLogWarning("%s: the document does not satisfy schema %s", "Xml2Schema::ValidateWithFile", schemaPath);
  return valid;
}

bool Xml2Schema::ValidateDocument(xmlSchema* schema) {
  xmlDoc* doc = document_.GetXmlDoc();
  if (schema == nullptr || doc == nullptr) return false;
  std::unique_ptr<xmlSchemaValidCtxt, SchemaValidatorDeleter> validator(xmlSchemaNewValidCtxt(schema));
  if (validator == nullptr) return false;
  xmlSchemaSetValidErrors(validator.get(), SchemaErrorHandler, SchemaErrorHandler, nullptr);
  // xmlSchemaValidateDoc returns 0 only for a valid document; validation errors and internal
  // failures both count as invalid.
  return xmlSchemaValidateDoc(validator.get(), doc) == 0;
}
