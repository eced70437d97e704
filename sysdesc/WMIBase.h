#pragma once

#include <cstddef>
#include <vector>

#include <wx/string.h>

#include "platform/ManagementObject.h"

namespace platform {
class IManagementQuery;
}

// A connection to the machine's management queries (the installed
// platform::IManagementQuery) with the result of the last query, read
// object by object. Every line it logs is verbose.
//
// An object belongs to the thread that made it.
class WMIBase {
 public:
  WMIBase();
  virtual ~WMIBase();
  WMIBase(const WMIBase&) = delete;
  WMIBase& operator=(const WMIBase&) = delete;

  // Connects to the installed query service. False, with the line
  // "Cannot connect to WMI server: %d", when none is installed.
  bool Initialize();
  // Runs the query; its objects replace those of the previous query. False
  // without a connection or when the service refuses the query; no objects
  // are left then.
  bool ExecQuery(const wxString& query);
  // The first non-empty value of `name` among the query's objects, read from
  // where the previous call stopped. A found value rewinds the objects, so
  // the next call starts at the first object again; when none has a value,
  // later calls read "" until the next query.
  wxString GetProperty(const wxString& name);
  // One property of one object as text; "" when absent.
  static wxString GetPropertyText(const platform::ManagementObject& object, const wxString& name);
  // Drops the connection and the query's objects.
  void Disconnect();

 protected:
  // Reads the query's objects into the subclass's fields.
  virtual bool ReadResults();
  // The next object of the query, or null at its end.
  const platform::ManagementObject* NextObject();

 private:
  platform::IManagementQuery* services_ = nullptr;
  std::vector<platform::ManagementObject> objects_;
  size_t nextObject_ = 0;
};
