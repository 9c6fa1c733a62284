// The help window: HTML pages from the program's help folder in a
// QTextBrowser. The index page lists the topics; dialogs add their own pages.
#pragma once

#include <QString>
#include <QTextBrowser>

class HelpWindow final : public QTextBrowser {
 public:
  explicit HelpWindow(const QString& folder, QWidget* parent = nullptr);
  // Shows page ("index" for the contents); false when the page does not exist.
  bool ShowPage(const QString& page);
  QString ShownPage() const { return shown_; }

 private:
  QString folder_;
  QString shown_;
};
