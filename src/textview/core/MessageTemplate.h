// Applying a message template to a composition: the field values of the
// entry being composed are collected from the store and the template of the
// entry's template number is attached with them.
#pragma once

#include "store/ItemRecord.h"
#include "textview/core/TemplateFields.h"

class CComDoc;
class CNifDoc;

// The fields of the request's item (m_pItem in m_pList, m_szText the handle
// name in effect) for the template whose split row is splitRow.
CTemplateFields CollectTemplateFields(CNifDoc& document, const CItemRecord& request, int splitRow);

// Removes the composition's template lines, then attaches the template of
// the request's item with its fields. The body's first row; 0 when the item
// has no template (the composition then stays without one).
int ApplyMessageTemplate(CNifDoc& document, const CItemRecord& request, CComDoc& composition);
