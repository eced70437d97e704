#pragma once

// The namespace that the system declares as default namespace in the files it
// writes (results, controller state). Path queries on such documents bind it
// to kSystemNamespacePrefix. Our schemas name the same text as target
// namespace: change one, change all.
inline constexpr char kSystemNamespaceUri[] = "urn:tovix:vantora2012";
inline constexpr char kSystemNamespacePrefix[] = "tovix";

inline constexpr char kSchemaInstanceNamespaceUri[] = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr char kSchemaInstancePrefix[] = "xsi";
