#pragma once

// Which characters a copy of the key may hide behind: what does not show, or shows as blank, between two of its
// characters.
namespace UnseenCharacters {

// A combining mark (non-spacing, spacing or enclosing).
bool isMark(char32_t c);

// A combining mark, a format or control character, a separator or other white space, or a character that draws as
// nothing although it is a letter or a symbol (Unicode's default-ignorable code points, the Braille blank).
bool isUnseen(char32_t c);

} // namespace UnseenCharacters
