// The message templates as the template choosers see them: a template's index
// in the templates place, the combo-box positions of the choosers (0 none,
// 1 the default template, then the templates in list order) and the quote
// setting. The list comes from the open document; nothing is cached here.
#pragma once

#include "platform/Win32Types.h"

// Index in the templates place of the template with that number; 0 when the
// number is 0, absent, or the list cannot be opened.
int FindTemplateIndex(int templateNumber);
// 0 -> 0, 1 -> -1, i -> the number of template item i - 1; -1 when the list cannot be opened.
int TemplateNumberAtComboIndex(int comboIndex);
// 0 -> 0, -1 -> 1, else FindTemplateIndex + 1; 1 when the list cannot be opened.
int ComboIndexOfTemplateNumber(int templateNumber);
// Whether a message made from the template quotes the selection; 0 and -1
// give the document's default.
BOOL TemplateQuotesSelection(int templateNumber);
