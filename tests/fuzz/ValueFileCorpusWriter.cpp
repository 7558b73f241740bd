// Writes the value-file fuzzer's seeds from their text description (ValueFileCorpus.txt)
// into a folder: tables are saved by the engine's own writer, damaged files spelled in hex.
//   ValueFileCorpusWriter DESCRIPTION OUT_FOLDER
#include "CorpusDescription.h"
#include "ValueFileLua.h"
#include "foundation/FileStream.h"
#include "script/MoxValueFile.h"

#include <lua.hpp>

#include <sstream>
#include <string>

namespace {

// Evaluates "return " followed by the constructor text, then saves each key and then its value in
// the order lua_next visits them.
bool WriteTable(lua_State* L, const std::string& constructor, Mox::IStream& out)
{
    if (luaL_dostring(L, ("return " + constructor).c_str()) != 0 || !lua_istable(L, -1))
        return false;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0)
    {
        if (!Mox::Mox_SaveValue(L, out, -2) || !Mox::Mox_SaveValue(L, out, -1))
            return false;
        lua_pop(L, 1);
    }
    // Pops the table so the stack of the shared state is back where it started for the next line.
    lua_pop(L, 1);
    return true;
}

bool WriteHex(std::istringstream& bytes, Mox::IStream& out)
{
    unsigned value;
    // Each whitespace-separated word is read as a hex byte; reaching eof tells a clean finish
    // apart from a word that failed to parse.
    while (bytes >> std::hex >> value)
        if (value > 0xff || !out.WriteUByte(static_cast<unsigned char>(value)))
            return false;
    return bytes.eof();
}

} // namespace

int main(int argc, char** argv)
{
    MoxFuzz::ValueFileLua lua;
    return MoxFuzz::WriteCorpus(
        argc, argv, [&](const std::string& folder, const std::string& line) {
            std::istringstream words(line);
            std::string name, kind;
            words >> name >> kind;
            Mox::FileStream out;
            const std::string path = folder + "/" + name;
            bool written = out.OpenWrite(path.c_str());
            if (written && kind == "=")
                written = WriteTable(lua.L, line.substr(line.find('=') + 1), out);
            else if (written && kind == "hex")
                written = WriteHex(words, out);
            else
                written = false;
            // Close runs even after a failed write, and either failure refuses the line.
            return out.Close() && written;
        });
}
