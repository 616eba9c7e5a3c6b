#pragma once

#include <QList>
#include <QPlainTextEdit>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace lexidrift {

/// What a drop of `urls` adds to the file list, in the order dropped: each local file as it is,
/// each local folder as the .txt files within it (at any depth, hidden ones and reports of
/// earlier runs aside, sorted by name as a file manager sorts them, numbers by value). `leftOut`
/// says what was not added and why, one thing a line after a heading; empty when nothing was.
struct DroppedFiles {
  QStringList paths;
  QString leftOut;
};
DroppedFiles FilesOfDrop(const QList<QUrl>& urls);

/// The file list: a plain text of one input path a line. Files dropped or pasted onto it are
/// appended as paths, as the open dialog's are, folders as the .txt files in them; any other
/// text goes in as the text control would put it.
class FileListEdit : public QPlainTextEdit {
 public:
  /// The document keeps its lines as blocks, separated by U+2029 in its raw text. The raw text,
  /// unlike the plain one, keeps no-break spaces, which may be part of a path.
  static constexpr QChar kLineBreak = QChar::ParagraphSeparator;

  explicit FileListEdit(QWidget* parent = nullptr);

  /// Appends `paths`, each on a line of its own, after a line break if the text lacks a final
  /// one. One edit the user can undo.
  void AppendPaths(const QStringList& paths);

  /// Called with DroppedFiles::leftOut when a drop left something out, once the drop is over.
  void SetLeftOutHandler(std::function<void(const QString&)> handler) {
    leftOutHandler_ = std::move(handler);
  }

 protected:
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  std::function<void(const QString&)> leftOutHandler_;
};

}  // namespace lexidrift
