#pragma once

#include <QPlainTextEdit>
#include <QStringList>

namespace lexidrift {

/// The file list: a plain text of one input path a line. Files dropped or pasted onto it are
/// appended as paths, as the open dialog's are; any other text goes in as the text control
/// would put it.
class FileListEdit : public QPlainTextEdit {
 public:
  /// The document keeps its lines as blocks, separated by U+2029 in its raw text. The raw text,
  /// unlike the plain one, keeps no-break spaces, which may be part of a path.
  static constexpr QChar kLineBreak = QChar::ParagraphSeparator;

  explicit FileListEdit(QWidget* parent = nullptr);

  /// Appends `paths`, each on a line of its own, after a line break if the text lacks a final
  /// one. One edit the user can undo.
  void AppendPaths(const QStringList& paths);

 protected:
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace lexidrift
