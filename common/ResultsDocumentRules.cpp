/*
 * Holds a parsed results document to the results file rules and picks the key its signature is
 * checked with. The rules are checked in a fixed order: the count of data elements, then whether
 * the results schema can be found, then the schema itself. The schema is validated here only when
 * the file does not already name it.
 */
#include "common/ResultsDocumentRules.h"

#include "common/KeyTable.h"
#include "common/Xml2Document.h"
#include "common/Xml2Node.h"
#include "common/Xml2Schema.h"

bool CheckResultsDocumentRules(Xml2Document& document, wxString& reason) {
  int dataElements = 0;
  // Only element children of the root named "data" count. Text, comments and deeper elements do
  // not, so a root with two such children fails with "it holds 2 data elements, not one".
  for (Xml2Node child = document.GetRoot().GetFirstChild(); child.IsValid(); child = child.GetNext())
    if (child.IsElement() && child.GetName() == "data") ++dataElements;
  if (dataElements != 1) {
    reason = wxString::Format("it holds %d data elements, not one", dataElements);
    return false;
  }
  Xml2Schema schema(document);
  // The schema is looked up before any validation, so a missing results schema fails with its own
  // reason rather than as a document that does not satisfy it.
  if (Xml2Schema::FindSchemaFile(RESULTS_SCHEMA).empty()) {
    reason = wxString::Format("the results schema %s is not found on the schema search path", RESULTS_SCHEMA);
    return false;
  }
  // A file that names the results schema was validated against it on load.
  const bool namesResultsSchema = schema.HasSchema() && schema.GetSchemaFile() == RESULTS_SCHEMA;
  if (!namesResultsSchema && !schema.ValidateAgainst(RESULTS_SCHEMA)) {
    reason = wxString::Format("it does not satisfy the results schema %s", RESULTS_SCHEMA);
    return false;
  }
  return true;
}

wxString ResultsKeyForVersion(const wxString& version) {
  // The version is compared as exact text. Any other version, an empty one included, gets the
  // document-signing key.
  if (version == "1.0.0.54" || version == "1.0.0.70") return GetKey(KEY_OLD_RESULTS);
  return GetKey(KEY_DOCUMENT_SIGNING);
}
