// The system's own messages, byte for byte in Shift-JIS (code page 932).
#pragma once

#include <string_view>

namespace kolu::run {

inline constexpr std::string_view kUsage = "Usage:KOLU <Script file> <Text file>";
inline constexpr std::string_view kTextfileNotFound = "Textfile Not Found!";
inline constexpr std::string_view kScriptfileNotFound = "Scriptfile Not Found!";

/// "構文エラーです("
inline constexpr std::string_view kSyntaxError = "\x8d\x5c\x95\xb6\x83\x47\x83\x89\x81\x5b\x82\xc5\x82\xb7\x28";
/// " が範囲外です("
inline constexpr std::string_view kRangeErrorTail = "\x20\x82\xaa\x94\xcd\x88\xcd\x8a\x4f\x82\xc5\x82\xb7\x28";
/// "STRING 変数名が重複しています ("
inline constexpr std::string_view kDuplicateString =
    "\x53\x54\x52\x49\x4e\x47\x20\x95\xcf\x90\x94\x96\xbc\x82\xaa\x8f\x64\x95\xa1\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x20\x28";
/// "WORD 変数名が重複しています ("
inline constexpr std::string_view kDuplicateWord =
    "\x57\x4f\x52\x44\x20\x95\xcf\x90\x94\x96\xbc\x82\xaa\x8f\x64\x95\xa1\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x20\x28";
/// "INT 変数名が重複しています ("
inline constexpr std::string_view kDuplicateInt =
    "\x49\x4e\x54\x20\x95\xcf\x90\x94\x96\xbc\x82\xaa\x8f\x64\x95\xa1\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x20\x28";
/// "ラベル名が重複しています ("
inline constexpr std::string_view kDuplicateLabel =
    "\x83\x89\x83\x78\x83\x8b\x96\xbc\x82\xaa\x8f\x64\x95\xa1\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x20\x28";
/// "定義されていないラベルです("
inline constexpr std::string_view kUndefinedLabel =
    "\x92\xe8\x8b\x60\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xc8\x82\xa2\x83\x89\x83\x78\x83\x8b\x82\xc5\x82\xb7\x28";
/// "定義されていない変数です("
inline constexpr std::string_view kUndefinedVariable =
    "\x92\xe8\x8b\x60\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xc8\x82\xa2\x95\xcf\x90\x94\x82\xc5\x82\xb7\x28";
/// "ループ関数エラーです("
inline constexpr std::string_view kLoopError =
    "\x83\x8b\x81\x5b\x83\x76\x8a\xd6\x90\x94\x83\x47\x83\x89\x81\x5b\x82\xc5\x82\xb7\x28";
/// "分岐関数エラーです("
inline constexpr std::string_view kBranchError =
    "\x95\xaa\x8a\xf2\x8a\xd6\x90\x94\x83\x47\x83\x89\x81\x5b\x82\xc5\x82\xb7\x28";
/// "条件式が間違っています("
inline constexpr std::string_view kConditionError =
    "\x8f\xf0\x8c\x8f\x8e\xae\x82\xaa\x8a\xd4\x88\xe1\x82\xc1\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x28";
/// "THEN がありません("
inline constexpr std::string_view kNoThen = "\x54\x48\x45\x4e\x20\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x28";
/// "数値が正しくありません("
inline constexpr std::string_view kBadNumber =
    "\x90\x94\x92\x6c\x82\xaa\x90\xb3\x82\xb5\x82\xad\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x28";
/// "ｵｰﾊﾞｰﾚｲ ｴﾗｰ"
inline constexpr std::string_view kOverlayError = "\xb5\xb0\xca\xde\xb0\xda\xb2\x20\xb4\xd7\xb0";

// The subjects that the statements hand to RangeError, as the messages spell them.
inline constexpr std::string_view kSubjectX = "X";
inline constexpr std::string_view kSubjectY = "Y";
/// "Y 座標"
inline constexpr std::string_view kSubjectYCoordinate = "\x59\x20\x8d\xc0\x95\x57";
/// "内部 Y"
inline constexpr std::string_view kSubjectInnerY = "\x93\xe0\x95\x94\x20\x59";
/// "色"
inline constexpr std::string_view kSubjectColor = "\x90\x46";
/// "高さ"
inline constexpr std::string_view kSubjectHeight = "\x8d\x82\x82\xb3";
/// "長さ"
inline constexpr std::string_view kSubjectLength = "\x92\xb7\x82\xb3";
/// "開始桁"
inline constexpr std::string_view kSubjectStartColumn = "\x8a\x4a\x8e\x6e\x8c\x85";
/// "文字数"
inline constexpr std::string_view kSubjectCount = "\x95\xb6\x8e\x9a\x90\x94";

}  // namespace kolu::run
