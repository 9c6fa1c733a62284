/*
 * Moves the customize sheet's settings between the user document and a plain CustomizeValues, so
 * the sheet can be cancelled without touching the document. ReadCustomizeValues fills the copy and
 * WriteCustomizeValues puts an accepted one back, marking the document modified at the end. Both
 * reach the miscellaneous switches through one shared table, which keeps the two directions in the
 * same order.
 */
#include "dialogs/core/CustomizeValues.h"

#include "store/NifDoc.h"

namespace {

// The document's switches of the miscellaneous page, in page order.
std::array<BOOL*, 12> MiscSwitches(CNifDoc& doc) {
  // The position here is the index into CustomizeValues::misc, so a switch moved or added must
  // change in step with customize::kMiscControls. The pointers lead into doc and hold only while
  // it lives.
  return {&doc.m_bPostKeepsBrowser,
          &doc.m_bDefaultTemplateQuote,
          &doc.m_bInsertAtDefaultPosition,
          &doc.m_bShortFileNames,
          &doc.m_bAskBeforeNextUnreadPlace,
          &doc.m_bReserveNewItems,
          &doc.m_bAskBeforeNextNewPlace,
          &doc.m_bNextNewIncludesFiles,
          &doc.m_bShowFirstUnread,
          &doc.m_bCheckMailDestinations,
          &doc.m_bImeControl,
          &doc.m_bMinimizeTerminals};
}

}  // namespace

CustomizeValues ReadCustomizeValues(const CNifDoc& doc) {
  CustomizeValues v;
  v.editor = doc.m_editor;
  v.editor.faceMarks = customize::NonEmptyWords(doc.m_editor.faceMarks);
  // Comparing with FALSE takes every nonzero BOOL as set: a stored 2 is read as true and goes back
  // as 1.
  v.highlight = doc.m_bHighlightWords != FALSE;
  v.highlightWords = customize::NonEmptyWords(doc.m_highlightWords);
  v.logMode = doc.m_nLogMode;
  v.logFileName = doc.m_strLogFileName;
  v.logPrefix = doc.m_strLogPrefix;
  v.downloadFolder = doc.m_strDownPath;
  v.logFolder = doc.m_strLogPath;
  v.textFont = doc.m_lfText;
  v.treeFont = doc.m_lfTree;
  v.printFont = doc.m_lfPrint;
  v.link = {doc.m_bLinkUrl != FALSE, doc.m_bLinkMailAddress != FALSE, doc.m_bLinkMessageNumber != FALSE,
            doc.m_bLinkDoubleClickOnly != FALSE, doc.m_bLinkDownload != FALSE};
  v.useWebDde = doc.m_bUseWebDde != FALSE;
  v.webCommand = doc.m_strWebPath;
  v.webApplication = doc.m_strWebServiceName;
  v.webTopic = doc.m_strWebTopicName;
  v.webMessage = doc.m_strWebDdeCommand;
  // The cast only lets the shared table accept a const document; the pointers are read from here,
  // not written through.
  const std::array<BOOL*, 12> misc = MiscSwitches(const_cast<CNifDoc&>(doc));
  for (size_t i = 0; i < misc.size(); ++i) v.misc[i] = *misc[i] != FALSE;
  v.storedTimeout = doc.m_nTimeout;
  v.advanced = {customize::TimeoutToSeconds(doc.m_nTimeout), doc.m_nIdleTime, doc.m_bEnablePlaceTip != FALSE,
                doc.m_bEnableSubTip != FALSE};
  return v;
}

void WriteCustomizeValues(const CustomizeValues& v, CNifDoc& doc) {
  EditorSettings editor = v.editor;
  editor.faceMarks = customize::NonEmptyWords(v.editor.faceMarks);
  // Goes through the setter, on a local copy whose face marks have lost their empty words, because
  // v is const.
  doc.SetEditorSettings(editor);
  doc.m_bHighlightWords = v.highlight;
  doc.m_highlightWords = customize::NonEmptyWords(v.highlightWords);
  doc.m_nLogMode = v.logMode;
  doc.m_strLogFileName = v.logFileName;
  doc.m_strLogPrefix = v.logPrefix;
  doc.m_lfText = v.textFont;
  doc.m_lfTree = v.treeFont;
  doc.m_lfPrint = v.printFont;
  doc.m_bLinkUrl = v.link.url;
  doc.m_bLinkMailAddress = v.link.mailAddress;
  doc.m_bLinkMessageNumber = v.link.number;
  doc.m_bLinkDoubleClickOnly = v.link.doubleClickOnly;
  doc.m_bLinkDownload = v.link.download;
  doc.m_bUseWebDde = v.useWebDde;
  doc.m_strWebPath = v.webCommand;
  doc.m_strWebServiceName = v.webApplication;
  doc.m_strWebTopicName = v.webTopic;
  doc.m_strWebDdeCommand = v.webMessage;
  const std::array<BOOL*, 12> misc = MiscSwitches(doc);
  for (size_t i = 0; i < misc.size(); ++i) *misc[i] = v.misc[i];
  // The path page refuses a folder that does not fit; one that slipped past it
  // is not cut into the name of another folder.
  if (customize::FolderFits(v.downloadFolder)) doc.m_strDownPath = v.downloadFolder;
  // A folder that does not fit leaves the document's old path in place, while the other values are
  // still written.
  if (customize::FolderFits(v.logFolder)) doc.m_strLogPath = v.logFolder;
  // The raw milliseconds go in beside the seconds they were shown as, so an untouched field can be
  // told from an edited one and the part lost in rounding to seconds is kept.
  doc.m_nTimeout = customize::TimeoutAfterOk(v.storedTimeout, customize::TimeoutToSeconds(v.storedTimeout),
                                             v.advanced.timeoutSeconds);
  doc.m_nIdleTime = v.advanced.idleTime;
  doc.m_bEnablePlaceTip = v.advanced.placeTip;
  doc.m_bEnableSubTip = v.advanced.subTip;
  doc.SetModifiedFlag();
}
