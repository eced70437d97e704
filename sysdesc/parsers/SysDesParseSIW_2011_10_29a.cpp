/*
 * Builds this release's parser by handing the document to its parent's constructor, adding
 * nothing.
 */
#include "sysdesc/parsers/SysDesParseSIW_2011_10_29a.h"

SysDesParseSIW_2011_10_29a::SysDesParseSIW_2011_10_29a(Xml2Document& document) : SysDesParseSIW_2011_09_21(document) {}
