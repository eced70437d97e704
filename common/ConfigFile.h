#pragma once

#include <cstdint>
#include <memory>

#include <wx/string.h>

class Xml2Document;

// A signed XML file held in one document. Subclasses (the run plan, the
// scenario, the results, the controller and harness state files) read their
// fields from the document in Parse and write them back in Serialize; their
// own Read and Save check and make the signature around these.
//
// After a failed Load or Read the object holds no document until the next
// successful one; every operation then fails (false, or a null document).
class ConfigFile {
 public:
  ConfigFile();
  virtual ~ConfigFile();
  ConfigFile(const ConfigFile&) = delete;
  ConfigFile& operator=(const ConfigFile&) = delete;

  // Whether the node at `path` (empty: the root) carries a valid signature
  // made with `keyText`.
  virtual bool CheckSig(const wxString& keyText, const wxString& path);
  // Signs the node at `path` (empty: the root) with `keyText`.
  virtual bool Sign(const wxString& keyText, const wxString& path);
  // Replace the document by the parse of a text or a file, validated against
  // the schema it names; a non-empty `rootName` must be the root's name.
  virtual bool Load(const wxString& text, const wxString& rootName);
  virtual bool Read(const wxString& fileName, const wxString& rootName);
  // Writes the document whole to the file (after variable expansion): a
  // temporary file in the same folder, flushed, then renamed over it.
  virtual bool Save(const wxString& fileName);
  // The held document, owned by this object; null when there is none.
  virtual Xml2Document* GetDocument();
  virtual bool Parse();
  virtual bool Serialize();

 protected:
  // The largest file or text Load and Read accept for this kind of file
  // (common/FileSizeLimits.h); a larger one is refused before parsing.
  void SetSizeLimit(uint64_t bytes, const wxString& kind);

  std::unique_ptr<Xml2Document> document_;

 private:
  std::unique_ptr<Xml2Document> NewDocument() const;

  uint64_t sizeLimit_;
  wxString sizeKind_;
};
