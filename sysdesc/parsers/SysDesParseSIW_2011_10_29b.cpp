/*
 * Builds this release's parser by handing the document to its parent's constructor, adding
 * nothing.
 */
#include "sysdesc/parsers/SysDesParseSIW_2011_10_29b.h"

SysDesParseSIW_2011_10_29b::SysDesParseSIW_2011_10_29b(Xml2Document& document) : SysDesParseSIW_2011_10_29a(document) {}
