#include "shell/core/LineRoutedDocument.h"

#include "line/NifLine.h"

intptr_t LineRoutedDocument::OnTransferStatus(int status, intptr_t argument) {
  return line_.OnTransferStatus(status, argument);
}

void LineRoutedDocument::ReadAndDispatch() { line_.ReadAndDispatch(); }

int LineRoutedDocument::GetLineType() const { return line_.GetLineType(); }

void LineRoutedDocument::OnConnectionState(bool carrier) { line_.OnConnectionState(carrier); }

intptr_t LineRoutedDocument::GetSocket() const { return line_.Line().socket.load(); }

void LineRoutedDocument::OnLineLost() { line_.OnLineLost(); }

void LineRoutedDocument::SendString(std::string_view text) { line_.SendString(text); }

intptr_t LineRoutedDocument::OpenComLine() { return line_.OpenComLine(); }

void LineRoutedDocument::HangUp(bool declare) { line_.HangUp(declare ? TRUE : FALSE); }
