#pragma once

#include <cstdarg>
#include <vector>

#include <libxml/xmlschemas.h>
#include <wx/string.h>

class Xml2Document;

// Validates one document against the XML schema its root names in
// "schemaLocation" (a namespace URI, one blank or tab, a file name). The
// file is looked up on the process-wide schema search path. A document that
// names no schema, or names one in a malformed value, is valid; one whose
// schema is missing, unreadable, not a bare file name, or not satisfied is
// not. Made for one validation; the document must outlive it.
//
// The search path may be used from several threads; it is built on first
// use from "%BENCHMARK_DIR%/Config/Schema:../Config/Schema:../../Config/Schema:."
// with the environment and current directory of that moment.
class Xml2Schema {
 public:
  explicit Xml2Schema(const Xml2Document& document);

  bool Validate();
  // Validates against the schema file of that name on the search path,
  // whatever the document names: for readers that know what their file must
  // be. Not valid when no folder of the path holds it.
  bool ValidateAgainst(const wxString& schemaFile);

  // The root's "schemaLocation" (any namespace), "" when missing or empty.
  wxString GetSchemaLocation() const;
  bool HasSchema() const;
  wxString GetSchemaFile() const;

  // The full path of the first directory's file of that name, or "" when no
  // directory has it or the name is not a bare file name.
  static wxString FindSchemaFile(const wxString& fileName);

  bool ValidateWithFile(const wxString& schemaPath);
  bool ValidateDocument(xmlSchema* schema);

  static void BuildSearchPath();
  // Puts these directories in place of the built path until the next
  // FreeSearchPath: for a tool that must trust one folder's schemas only.
  static void UseSearchPath(const std::vector<wxString>& directories);
  // Forgets the search path; the next validation builds it again.
  static void FreeSearchPath();
  // A copy of the current search path (built when there is none).
  static std::vector<wxString> GetSearchPath();

 private:
  // ValidateWithFile, then the error lines libxml2 left unfinished.
  bool ValidateWithFoundFile(const wxString& path);

  const Xml2Document& document_;
  bool valid_ = false;
};

// Splits a schemaLocation value at its one blank or tab. False for the empty
// value, a value without one, and a value with more than one.
bool SplitSchemaLocation(const wxString& value, wxString& ns, wxString& file);

// libxml2's schema parser and validator messages, collected and logged as
// XmlGenericErrorHandler does, with a line buffer of their own.
void SchemaErrorHandler(void* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
