/*
 * Builds this release's parser on the document through its parent's constructor, adding nothing.
 */
#include "sysdesc/parsers/SysDesParseSIW_2011_02_03a.h"

// The document is passed straight to the parent, so parsing works as for the earlier release.
SysDesParseSIW_2011_02_03a::SysDesParseSIW_2011_02_03a(Xml2Document& document) : SysDesParseSIW_2011_02_03(document) {}
