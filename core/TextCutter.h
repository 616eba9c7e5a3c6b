#pragma once

// Cutting: a text read a piece at a time, decoded and cut into words by its input mode in one
// pass, the words passed on in batches.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/InputFile.h"
#include "core/TextReader.h"
#include "core/WordSink.h"
#include "lexidrift/TextRules.h"

namespace lexidrift {

class RunMessages;

/// Reads a text from `source` a piece at a time, decodes it and cuts it into words by `mode`,
/// passing them on in batches of word bytes (WordSink::AddWords). Memory does not grow with the
/// text, only with its longest word. A long text is read and cut on a second thread while this
/// one takes the words (on this one alone when no thread can start, or without `secondThread`).
/// With `messages`, reports the bytes read and stops with RunCancelled when asked to. Throws
/// RunError when reading fails, DecodeError when ICU does.
void CutText(ByteSource& source, const AnsiCodepage& ansi, InputMode mode, WordSink& words,
             RunMessages* messages = nullptr, std::size_t pieceBytes = kPieceBytes,
             bool secondThread = true);

}  // namespace lexidrift
