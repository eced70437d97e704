/*
 * A parser that reads nothing: resolution is always "Unknown", and it adds no graphics and sets no
 * paths.
 */
#include "sysdesc/parsers/SysDesParseSIW_NULL.h"

SysDesParseSIW_NULL::SysDesParseSIW_NULL(Xml2Document& document) : SysDesParse(document) {
  SysDesParseSIW_NULL::InitPaths();
}

wxString SysDesParseSIW_NULL::GetCurrentResolution() { return "Unknown"; }

void SysDesParseSIW_NULL::AddGraphicsFromReport() {}

void SysDesParseSIW_NULL::InitPaths() {}
