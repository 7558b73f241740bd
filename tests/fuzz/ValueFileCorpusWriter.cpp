// Writes the value-file fuzzer's seeds from their text description (ValueFileCorpus.txt)
// into a folder: tables are saved by the engine's own writer, damaged files spelled in hex.
//   ValueFileCorpusWriter DESCRIPTION OUT_FOLDER
#include "ValueFileLua.h"
#include "foundation/FileStream.h"
#include "script/MoxValueFile.h"

#include <lua.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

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
    lua_pop(L, 1);
    return true;
}

bool WriteHex(std::istringstream& bytes, Mox::IStream& out)
{
    unsigned value;
    while (bytes >> std::hex >> value)
        if (value > 0xff || !out.WriteUByte(static_cast<unsigned char>(value)))
            return false;
    return bytes.eof();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s DESCRIPTION OUT_FOLDER\n", argv[0]);
        return 2;
    }
    std::ifstream description(argv[1]);
    if (!description)
    {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    MoxFuzz::ValueFileLua lua;
    std::string line;
    int lineNumber = 0;
    while (std::getline(description, line))
    {
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string name, kind;
        words >> name >> kind;
        Mox::FileStream out;
        const std::string path = std::string(argv[2]) + "/" + name;
        bool written = out.OpenWrite(path.c_str());
        if (written && kind == "=")
            written = WriteTable(lua.L, line.substr(line.find('=') + 1), out);
        else if (written && kind == "hex")
            written = WriteHex(words, out);
        else
            written = false;
        if (!out.Close() || !written)
        {
            std::fprintf(stderr, "%s:%d: cannot write seed %s\n", argv[1], lineNumber,
                         name.c_str());
            return 1;
        }
    }
    return 0;
}
