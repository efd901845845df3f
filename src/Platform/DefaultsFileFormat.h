#pragma once

#include "Platform/DefaultsValue.h"
#include "Platform/Result.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fernlow::platform {

// The text of the user-defaults file: JSON in which every value names its kind, so that each kind comes back
// exactly as it was stored, whatever a JSON reader makes of numbers:
//
//   {
//     "format": "app.wendle.wallpaper.defaults",
//     "version": 1,
//     "values": {
//       "paused": {"bool": false},
//       "usage.clicks": {"int": "9223372036854775807"},   decimal text: exact beyond 2^53 in any reader
//       "usage.seconds": {"double": 2.0},                 shortest exact form; "nan", "inf", "-inf" as texts
//       "theme": {"string": "golden"},
//       "sheepLook.v1": {"data": "eyJ3b29sIjo..."},       Base64
//       "list": {"array": [{"int": "1"}, {"string": "a"}]},
//       "table": {"dictionary": {"k": {"bool": true}}}
//     }
//   }
//
// Reading is strict: anything else (a truncated file, an unknown kind, a later version) fails as a whole, so that a
// damaged file is set aside intact instead of being half-read and then overwritten. Only "int" also takes a JSON
// integer, and "double" any JSON number, for files edited by hand.
struct DefaultsFileFormat {
    static constexpr std::string_view formatName = "app.wendle.wallpaper.defaults";
    static constexpr int version = 1;
    // Arrays and dictionaries nest at most this deep, which keeps reading a hostile file from exhausting the stack.
    static constexpr std::size_t maxDepth = 64;

    // The file's text. Texts must be well-formed UTF-8 and values no deeper than maxDepth (the stores see to both).
    static std::string encode(const DefaultsValue::Dictionary& values);
    static Result<DefaultsValue::Dictionary> decode(std::string_view text);

    // What can still be read from a file that decode() refuses for some of its values: a file whose frame reads (it
    // is JSON, names the format and this version, and has a "values" object) gives every value that decodes, and
    // the reason of each one that does not. A file whose frame does not read fails as with decode().
    struct Readable {
        DefaultsValue::Dictionary values;
        std::vector<std::string> unread;
    };
    static Result<Readable> decodeReadable(std::string_view text);
};

} // namespace fernlow::platform
