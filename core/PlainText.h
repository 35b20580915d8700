// Texts from outside (the router's messages, a web server's answers) as the program shows
// them: as text only. A control character or a direction override in such a text would
// make a label, tooltip, popup or box show something else than the characters that came,
// reorder what follows it ("exe.txt" shown for "txt.exe"), or break a one-line control.
#pragma once
#include <string>

// Whether the control that shows a text shows several lines.
enum class TextLines {
    One,
    Several,
};

// strText without C0 controls (U+0000 to U+001F), DEL, C1 controls (U+0080 to U+009F) and
// the direction embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069).
// A tab becomes a blank, and so does a line break (CR LF, CR or LF) for TextLines::One;
// for TextLines::Several each line break becomes one LF. White space at either end is
// trimmed, also where a removed character exposed it.
std::wstring PlainText(const std::wstring& strText, TextLines nLines);

// The text with every line break (CR LF, a lone CR or a lone LF) as CR LF: a multi-line
// edit box breaks lines only there.
std::wstring EditBoxLineBreaks(const std::wstring& strText);
