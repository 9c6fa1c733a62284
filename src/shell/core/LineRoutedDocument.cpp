/*
 * Hands the line entries straight to line_ and returns what it returns, with no state, locking or
 * error handling of its own. Opening the Telnet line is the one entry with two steps: the address
 * goes from the line's context into the line first, and the open follows. The document and the
 * line are held by reference, so both must outlive this object.
 */
#include "shell/core/LineRoutedDocument.h"

#include "line/NifLine.h"

void LineRoutedDocument::ReadAndDispatch() { line_.ReadAndDispatch(); }

int LineRoutedDocument::GetLineType() const { return line_.GetLineType(); }

void LineRoutedDocument::OnConnectionState(bool carrier) { line_.OnConnectionState(carrier); }

intptr_t LineRoutedDocument::GetSocket() const { return line_.GetSocket(); }

uint32_t LineRoutedDocument::GetSocketGeneration() const { return line_.GetSocketGeneration(); }

void LineRoutedDocument::OnTelnetConnected(intptr_t socket, int error) { line_.OnTelnetConnected(socket, error); }

// The patrol thread resolved the access point's host and port into the
// context before it asked for the connection.
intptr_t LineRoutedDocument::OpenTelnetLine() {
  line_.SetTelnetAddress(line_.Context().telnetAddress);
  return line_.OpenTelnetLine();
}

void LineRoutedDocument::OnLineLost() { line_.OnLineLost(); }

void LineRoutedDocument::SendString(std::string_view text) { line_.SendString(text); }

intptr_t LineRoutedDocument::OpenComLine() { return line_.OpenComLine(); }

intptr_t LineRoutedDocument::NextAccessPoint() { return line_.NextAccessPoint(); }

void LineRoutedDocument::HangUp(bool declare) { line_.HangUp(declare ? TRUE : FALSE); }

void LineRoutedDocument::OnTapiConnected(intptr_t commHandle) { line_.OnTapiConnected(commHandle); }

void LineRoutedDocument::OnTapiDropped(bool busy) { line_.OnTapiDropped(busy); }

intptr_t LineRoutedDocument::DialTapi() { return line_.DialTapi(); }
