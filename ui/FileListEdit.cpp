#include "FileListEdit.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QTextCursor>
#include <algorithm>
#include <string_view>

#include "lexidrift/ReportNames.h"

namespace lexidrift {

namespace {

bool IsReport(const QString& name) {
  for (const ReportKind kind : WrittenKinds(true)) {
    const std::string_view suffix = Report(kind).suffix;
    if (name.endsWith(QString::fromLatin1(suffix.data(), qsizetype(suffix.size())))) return true;
  }
  return false;
}

// Adds the .txt files in `folder` and its folders to `paths`, in name order with each folder's
// files where its name sorts; counts the reports of earlier runs left out. Folders reached
// through symbolic links are not entered, so no loop can catch the walk.
void AddTextFiles(const QString& folder, const QCollator& order, QStringList& paths, int& reports) {
  QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
  std::sort(entries.begin(), entries.end(), [&](const QFileInfo& a, const QFileInfo& b) {
    return order.compare(a.fileName(), b.fileName()) < 0;
  });
  for (const QFileInfo& entry : entries) {
    if (entry.isDir()) {
      if (!entry.isSymLink()) AddTextFiles(entry.filePath(), order, paths, reports);
    } else if (entry.fileName().endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)) {
      if (IsReport(entry.fileName())) {
        ++reports;
      } else {
        paths.push_back(entry.filePath());
      }
    }
  }
}

}  // namespace

DroppedFiles FilesOfDrop(const QList<QUrl>& urls) {
  // As file managers sort: by the user's language, numbers by value. The C locale knows no
  // language and compares code points, so English stands in for it.
  QCollator order(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale());
  order.setNumericMode(true);
  DroppedFiles dropped;
  QStringList leftOut;
  int reports = 0;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) {
      leftOut.push_back(url.toDisplayString() + QStringLiteral(" (not a local file)"));
      continue;
    }
    const QString path = QDir::cleanPath(url.toLocalFile());
    if (!QFileInfo(path).isDir()) {
      dropped.paths.push_back(path);
      continue;
    }
    const qsizetype before = dropped.paths.size();
    AddTextFiles(path, order, dropped.paths, reports);
    if (dropped.paths.size() == before) {
      leftOut.push_back(QDir::toNativeSeparators(path) +
                        QStringLiteral(" (a folder without .txt files)"));
    }
  }
  if (reports > 0) {
    leftOut.push_back(
        reports == 1 ? QStringLiteral("1 report of an earlier run (in the folders)")
                     : QStringLiteral("%1 reports of earlier runs (in the folders)").arg(reports));
  }
  if (!leftOut.isEmpty()) {
    dropped.leftOut = QStringLiteral("Left out of the list:\n") + leftOut.join(u'\n');
  }
  return dropped;
}

FileListEdit::FileListEdit(QWidget* parent) : QPlainTextEdit(parent) {}

void FileListEdit::AppendPaths(const QStringList& paths) {
  if (paths.isEmpty()) return;
  const QString rawText = document()->toRawText();
  QString added;
  if (!rawText.isEmpty() && !rawText.endsWith(kLineBreak)) added += kLineBreak;
  // In the system's own form: C:\texts\a.txt on Windows, where dialogs and drops give
  // C:/texts/a.txt.
  for (const QString& path : paths) added += QDir::toNativeSeparators(path) + kLineBreak;
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(added);
}

bool FileListEdit::canInsertFromMimeData(const QMimeData* source) const {
  return source->hasUrls() || QPlainTextEdit::canInsertFromMimeData(source);
}

void FileListEdit::insertFromMimeData(const QMimeData* source) {
  if (!source->hasUrls()) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  const DroppedFiles dropped = FilesOfDrop(source->urls());
  AppendPaths(dropped.paths);
  if (dropped.leftOut.isEmpty() || !leftOutHandler_) return;
  // Said once the drop is over: the program the files came from waits for its end.
  QMetaObject::invokeMethod(
      this, [this, leftOut = dropped.leftOut] { leftOutHandler_(leftOut); }, Qt::QueuedConnection);
}

}  // namespace lexidrift
