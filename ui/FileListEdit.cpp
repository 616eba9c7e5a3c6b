#include "ui/FileListEdit.h"

#include <QMimeData>
#include <QTextCursor>
#include <QUrl>

namespace lexidrift {

namespace {

// The local paths of the files in `source`; none unless every URL in it is a local file.
QStringList LocalPaths(const QMimeData* source) {
  QStringList paths;
  if (!source->hasUrls()) return paths;
  for (const QUrl& url : source->urls()) {
    if (!url.isLocalFile()) return {};
    paths.push_back(url.toLocalFile());
  }
  return paths;
}

}  // namespace

FileListEdit::FileListEdit(QWidget* parent) : QPlainTextEdit(parent) {}

void FileListEdit::AppendPaths(const QStringList& paths) {
  if (paths.isEmpty()) return;
  const QString rawText = document()->toRawText();
  QString added;
  if (!rawText.isEmpty() && !rawText.endsWith(kLineBreak)) added += kLineBreak;
  for (const QString& path : paths) added += path + kLineBreak;
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(added);
}

bool FileListEdit::canInsertFromMimeData(const QMimeData* source) const {
  return !LocalPaths(source).isEmpty() || QPlainTextEdit::canInsertFromMimeData(source);
}

void FileListEdit::insertFromMimeData(const QMimeData* source) {
  const QStringList paths = LocalPaths(source);
  if (paths.isEmpty()) {
    QPlainTextEdit::insertFromMimeData(source);
  } else {
    AppendPaths(paths);
  }
}

}  // namespace lexidrift
