// Which "AppLang" texts may name the library "<code>.dll" beside the program.
#include <gtest/gtest.h>

#include <string>

#include "logic/app/LanguageCode.h"

namespace {

TEST(LanguageCode, OnlyPlainCodesNameALibrary)
{
    const struct {
        const wchar_t* pszCode;
        bool bPlain;
    } cases[] = {
        {L"Fr", true},
        {L"en", true},
        {L"pt-BR", true},
        {L"zh-Hant-TW", true},
        {L"X9", true},
        {L"COM", true},   // not a device without its number
        {L"CON1", true},
        {L"", false},
        {L"..\\Fr", false},
        {L"sub\\Fr", false},
        {L"sub/Fr", false},
        {L"C:\\Temp\\Fr", false},
        {L"C:Fr", false},
        {L"\\\\server\\share\\Fr", false},
        {L"Fr.dll", false},
        {L"Fr.", false},
        {L".", false},
        {L"Fr*", false},
        {L"F?", false},
        {L"Fr ", false},
        {L" Fr", false},
        {L"Fr\tx", false},
        {L"Fr\"", false},
        {L"Fr<", false},
        {L"Fr|x", false},
        {L"Fr%x", false},
        {L"Fr_x", false},
        {L"Fr\u00e9", false},  // a letter, but not one of a code
        {L"\uff26r", false},   // a full-width F
        {L"CON", false},
        {L"con", false},
        {L"NUL", false},
        {L"Aux", false},
        {L"PRN", false},
        {L"COM1", false},
        {L"lpt9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainLanguageCode(c.pszCode), c.bPlain) << testing::PrintToString(std::wstring(c.pszCode));
}

}  // namespace
