/*
 * Turns the line-based blocks of a scene description into record payloads. Y3DStartTypedRecord
 * reads a block's opening line, fills the record's kind, name and storage, and returns the
 * Y3DTypedRecord subclass for that kind. Each later line goes to its AddLine as words with the
 * keyword first. Finish then checks the counts the payload fields can hold and encodes the
 * payload. While lines come in, each name a record refers to is queued with its kind, and
 * TakeNameUses hands that queue over and empties it.
 */
#include "y3dwrite/Y3DTypedRecords.h"

#include "scene/SMesh.h"
#include "scenefile/Y3DRecordKinds.h"
#include "y3dwrite/Y3DDescription.h"
#include "y3dwrite/Y3DNodeWriter.h"
#include "y3dwrite/Y3DNumbers.h"
#include "y3dwrite/Y3DPhysicsWriter.h"
#include "y3dwrite/Y3DPixels.h"
#include "y3dwrite/Y3DResourceWriter.h"

#include <cstddef>

namespace Mox {

namespace {

// Checks a line's word count: `least` to `most` words after the first.
bool Arguments(const std::vector<std::string>& words, size_t least, size_t most, std::string& error)
{
    // Expects the keyword in words[0]; `given` counts the values after it. With a range of 1 to
    // SIZE_MAX the message reads "child takes 1 or more values", and with 3 to 3 it reads "pivot
    // takes 3 values".
    const size_t given = words.size() - 1;
    if (given >= least && given <= most)
        return true;
    error = words[0] + " takes " + std::to_string(least) +
            (most == least      ? ""
             : most == SIZE_MAX ? " or more"
                                : " to " + std::to_string(most)) +
            " values";
    return false;
}

// Reads words[first] up to words[last - 1] as integers into `out`; words[0] names the line.
template <typename T>
bool Integers(const std::vector<std::string>& words, size_t first, size_t last, long long lowest,
              unsigned long long highest, std::vector<T>& out, std::string& error)
{
    for (size_t index = first; index < last; ++index)
    {
        long long value;
        if (!Y3DParseInteger(words[index], lowest, highest, value))
        {
            error = "not a value for " + words[0] + ": " + words[index];
            return false;
        }
        // T(value) narrows, so callers pass a range that fits T, such as -128..127 for int8_t.
        // Values are appended to `out`, which is not cleared.
        out.push_back(T(value));
    }
    return true;
}

bool Floats(const std::vector<std::string>& words, size_t first, std::vector<float>& out,
            std::string& error)
{
    // Reads every word from `first` to the end of the line; callers check the count with Arguments
    // beforehand.
    for (size_t index = first; index < words.size(); ++index)
    {
        float value;
        if (!Y3DParseFloat(words[index], value))
        {
            error = "not a float for " + words[0] + ": " + words[index];
            return false;
        }
        out.push_back(value);
    }
    return true;
}

bool Colour(const std::string& word, uint32_t& rgba, std::string& error)
{
    long long value;
    // Any form Y3DParseInteger accepts is a colour, so 0xFF0000FF and 4278190335 give the same
    // value.
    if (!Y3DParseInteger(word, 0, 0xFFFFFFFFu, value))
    {
        error = "not a colour 0xRRGGBBAA: " + word;
        return false;
    }
    rgba = uint32_t(value);
    return true;
}

// Whether `count` items fit a count field whose largest value is `limit`: a larger list
// would be written with a wrapped count and no longer read back as described.
bool CountFits(size_t count, size_t limit, const std::string& what, std::string& error)
{
    // With limit 0xFF, 256 submeshes fail, since a one-byte count would wrap to 0.
    if (count <= limit)
        return true;
    error = std::to_string(count) + " " + what + " exceed the record's limit of " +
            std::to_string(limit);
    return false;
}

bool UnknownLine(const std::vector<std::string>& words, const char* block, std::string& error)
{
    // Always false, so callers can return it directly.
    error = "unknown line \"" + words[0] + "\" in a " + block;
    return false;
}

class SceneRecord : public Y3DTypedRecord
{
public:
    bool AddLine(const std::vector<std::string>& words, std::string& error) override
    {
        // The count is checked first so that words[1] onward exist; one line may list several
        // names.
        if (!Arguments(words, 1, SIZE_MAX, error))
            return false;
        std::vector<std::string>* names = words[0] == "child"     ? &scene_.children
                                          : words[0] == "physics" ? &scene_.physicsNodes
                                                                  : nullptr;
        if (!names)
            return UnknownLine(words, "scene", error);
        names->insert(names->end(), words.begin() + 1, words.end());
        // Each name is queued with the kind that matches the list it joined.
        UseNames(names == &scene_.children ? Y3DNameKind::Node : Y3DNameKind::PhysicsNode,
                 words.begin() + 1, words.end());
        return true;
    }

    bool Finish(std::vector<uint8_t>& payload, std::string& error) override
    {
        // Counts are checked only here, because several child or physics lines may add to the same
        // list.
        if (!CountFits(scene_.children.size(), 0xFFFF, "children", error) ||
            !CountFits(scene_.physicsNodes.size(), 0xFFFF, "physics nodes", error))
            return false;
        payload = Y3DEncodeScene(scene_);
        return true;
    }

private:
    Y3DSceneSpec scene_;
};

// "attr TYPE NAME [VALUE]": int, float, bool (0 or 1), string, blob (its bytes), or a
// number for a type written without a value.
bool AddAttribute(const std::vector<std::string>& words, std::vector<Y3DAttributeSpec>& attributes,
                  std::string& error)
{
    // Two values mean TYPE is a number and NAME the attribute, written with no value; three mean a
    // typed value.
    if (!Arguments(words, 2, 3, error))
        return false;
    const std::string& type = words[1];
    const std::string& name = words[2];
    long long number;
    if (words.size() == 3)
    {
        // "attr 7 speed" gives an attribute of type 7, while "attr int speed" fails here because
        // int is not a number.
        if (!Y3DParseInteger(type, 0, 0xFFFF, number))
        {
            error = "attr " + type + " needs a value";
            return false;
        }
        attributes.push_back(Y3DAttributeSpec::Other(uint16_t(number), name));
        return true;
    }
    const std::string& value = words[3];
    float real;
    // A value that does not parse for its type falls to the error below; "attr bool on 2" fails
    // because bool takes only 0 or 1.
    if (type == "int" && Y3DParseInteger(value, -0x80000000LL, 0x7FFFFFFF, number))
        attributes.push_back(Y3DAttributeSpec::Int(name, int32_t(number)));
    else if (type == "float" && Y3DParseFloat(value, real))
        attributes.push_back(Y3DAttributeSpec::Float(name, real));
    else if (type == "bool" && Y3DParseInteger(value, 0, 1, number))
        attributes.push_back(Y3DAttributeSpec::Bool(name, number != 0));
    else if (type == "string")
        attributes.push_back(Y3DAttributeSpec::String(name, value));
    else if (type == "blob")
        attributes.push_back(Y3DAttributeSpec::Blob(name, value));
    else
    {
        error = "not an attribute: " + type + " " + value;
        return false;
    }
    return true;
}

class NodeRecord : public Y3DTypedRecord
{
public:
    explicit NodeRecord(uint16_t kind) : kind_(kind) {}

    bool AddLine(const std::vector<std::string>& words, std::string& error) override
    {
        const std::string& what = words[0];
        std::vector<float> floats;
        if (what == "hidden")
        {
            node_.visible = false;
            return Arguments(words, 0, 0, error);
        }
        // "draws", since "mesh" would open a mesh record.
        if (what == "label" || what == "draws")
        {
            if (!Arguments(words, 1, 1, error))
                return false;
            (what == "label" ? node_.label : node_.mesh) = words[1];
            // Only the mesh name is queued for lookup; the label is not.
            if (what == "draws")
                UseName(Y3DNameKind::Mesh, words[1]);
            return true;
        }
        if (what == "child")
        {
            // Names are added before the count check, so a bare "child" adds nothing and then
            // fails.
            node_.children.insert(node_.children.end(), words.begin() + 1, words.end());
            UseNames(Y3DNameKind::Node, words.begin() + 1, words.end());
            return Arguments(words, 1, SIZE_MAX, error);
        }
        if (what == "matrix" || what == "position" || what == "projection")
        {
            // Matrix takes 12 floats; position and projection take 3 each, and for projection they
            // are the field of view, near plane and far plane.
            const size_t count = what == "matrix" ? 12 : 3;
            if (!Arguments(words, count, count, error) || !Floats(words, 1, floats, error))
                return false;
            if (what == "matrix")
                std::copy(floats.begin(), floats.end(), node_.rows);
            else if (what == "position")
                node_.SetPosition(floats[0], floats[1], floats[2]);
            else
            {
                node_.fieldOfView = floats[0];
                node_.nearPlane = floats[1];
                node_.farPlane = floats[2];
            }
            return true;
        }
        if (what == "attr")
            return AddAttribute(words, node_.attributes, error);
        return UnknownLine(words, "node", error);
    }

    bool Finish(std::vector<uint8_t>& payload, std::string& error) override
    {
        if (!CountFits(node_.children.size(), 0xFFFF, "children", error) ||
            !CountFits(node_.attributes.size(), 0xFFFF, "attributes", error))
            return false;
        // kind_ comes from the opening line, so this one class serves every node kind.
        payload = Y3DEncodeNode(kind_, node_);
        return true;
    }

private:
    uint16_t kind_;
    Y3DNodeSpec node_;
};

// Component names of the vertex layout, placed one after another.
struct ComponentName
{
    const char* name;
    int8_t type;
};

// When SetFormat places a named component, the next one's offset advances by GetVtxComponentSize
// of this type.
const ComponentName kComponentNames[] = {
    {"position", kVtxPosition}, {"normal", kVtxNormal}, {"colour", kVtxColor},
    {"uv", kVtxUvFloat},        {"uv8", kVtxUvByte},    {"uv16", kVtxUvShort},
};

class MeshRecord : public Y3DTypedRecord
{
public:
    bool AddLine(const std::vector<std::string>& words, std::string& error) override
    {
        const std::string& what = words[0];
        if (what == "flag")
        {
            // Range 0..1, so "flag 2" fails.
            std::vector<uint8_t> flag;
            if (!Arguments(words, 1, 1, error) ||
                !Integers(words, 1, words.size(), 0, 1, flag, error))
                return false;
            mesh_.flag = flag[0] != 0;
            return true;
        }
        if (what == "submesh")
        {
            if (!Arguments(words, 1, 1, error))
                return false;
            // A "submesh" line opens a new submesh that later format, vertex and index lines fill,
            // while "quad" adds a finished one.
            mesh_.submeshes.emplace_back();
            mesh_.submeshes.back().material = words[1];
            UseName(Y3DNameKind::Material, words[1]);
            return true;
        }
        if (what == "quad")
        {
            std::vector<float> corners;
            if (!Arguments(words, 6, 6, error) || !Floats(words, 2, corners, error))
                return false;
            // Word 1 is the material, and words 2 to 6 are x0, y0, x1, y1 and z.
            mesh_.submeshes.push_back(Y3DQuadSubmesh(words[1], corners[0], corners[1], corners[2],
                                                     corners[3], corners[4]));
            UseName(Y3DNameKind::Material, words[1]);
            return true;
        }
        // Every line below edits the newest submesh.
        if (mesh_.submeshes.empty())
        {
            error = what + " before any submesh line";
            return false;
        }
        Y3DSubmeshSpec& submesh = mesh_.submeshes.back();
        if (what == "format")
            return SetFormat(words, submesh, error);
        if (what == "index-kind")
        {
            std::vector<uint8_t> kind;
            if (!Arguments(words, 1, 1, error) ||
                !Integers(words, 1, words.size(), 0, 0xFF, kind, error))
                return false;
            // Any byte is accepted here; whether the indices fit its width is checked in Finish.
            submesh.indexByte = kind[0];
            return true;
        }
        if (what == "vertex")
        {
            // Values pass through float first, so a word like 2.00000001 rounds to 2 and passes an
            // integer component. Every integer range in kLayouts is exact in float.
            std::vector<float> values;
            if (!Floats(words, 1, values, error))
                return false;
            return submesh.AddVertex(std::vector<double>(values.begin(), values.end()), error);
        }
        if (what == "indices")
            return Integers(words, 1, words.size(), 0, 0xFFFFFFFFu, submesh.indices, error);
        return UnknownLine(words, "mesh", error);
    }

    bool Finish(std::vector<uint8_t>& payload, std::string& error) override
    {
        if (!CountFits(mesh_.submeshes.size(), 0xFF, "submeshes", error))
            return false;
        for (const Y3DSubmeshSpec& submesh : mesh_.submeshes)
        {
            // Each submesh's component count also takes one byte.
            if (!CountFits(submesh.format.size(), 0xFF, "vertex components", error))
                return false;
            // Checked only now: "index-kind" may follow the indices. 32-bit ones always fit,
            // and no index bytes are written for a width of 0.
            const unsigned int width = GetIndexSize(submesh.indexByte);
            // Width 1 allows up to 255, so index 300 with an 8-bit index byte fails as "index 300
            // does not fit 8 bits".
            const uint32_t largest = width == 1 ? 0xFFu : width == 2 ? 0xFFFFu : 0xFFFFFFFFu;
            for (uint32_t index : submesh.indices)
            {
                if (index > largest)
                {
                    error = "index " + std::to_string(index) + " does not fit " +
                            std::to_string(8 * width) + " bits";
                    return false;
                }
            }
        }
        payload = Y3DEncodeMesh(mesh_);
        return true;
    }

private:
    // Each word is a component name, placed after the one before it, or OFFSET:TYPE.
    static bool SetFormat(const std::vector<std::string>& words, Y3DSubmeshSpec& submesh,
                          std::string& error)
    {
        // Changing the layout after a vertex would misplace the bytes already packed, so such a
        // change is refused.
        if (!submesh.vertices.empty())
        {
            error = "format after the first vertex";
            return false;
        }
        submesh.format.clear();
        // Running offset for named components; OFFSET:TYPE pairs set their own offset and do not
        // move it.
        int offset = 0;
        for (size_t index = 1; index < words.size(); ++index)
        {
            const std::string& word = words[index];
            const size_t colon = word.find(':');
            long long pairOffset;
            long long pairType;
            // Pairs accept -128..255 and keep the low byte, so 200 is stored as -56.
            if (colon != std::string::npos &&
                Y3DParseInteger(word.substr(0, colon), -128, 255, pairOffset) &&
                Y3DParseInteger(word.substr(colon + 1), -128, 255, pairType))
            {
                submesh.format.push_back({int8_t(pairOffset), int8_t(pairType)});
                continue;
            }
            const ComponentName* named = nullptr;
            for (const ComponentName& candidate : kComponentNames)
                if (word == candidate.name)
                    named = &candidate;
            // A word that is neither a valid pair nor a known name lands here. "position uv16"
            // gives (0, 1) and (12, 15), and the offset stops at 127 because it must fit int8.
            if (!named || offset > 127)
            {
                error = "not a vertex component: " + word;
                return false;
            }
            submesh.format.push_back({int8_t(offset), named->type});
            offset += int(GetVtxComponentSize(named->type));
        }
        return true;
    }

    Y3DMeshSpec mesh_;
};

class MaterialRecord : public Y3DTypedRecord
{
public:
    bool AddLine(const std::vector<std::string>& words, std::string& error) override
    {
        const std::string& what = words[0];
        // "base", since "texture" would open a texture record.
        if (what == "base" || what == "lightmap")
        {
            // Both names refer to texture records.
            if (!Arguments(words, 1, 1, error))
                return false;
            (what == "base" ? material_.texture : material_.lightmap) = words[1];
            UseName(Y3DNameKind::Texture, words[1]);
            return true;
        }
        if (what == "opaque" || what == "blended" || what == "alpha-tested")
        {
            if (what == "opaque")
                material_.SetOpaque();
            else if (what == "blended")
                material_.SetBlended();
            else
                material_.SetAlphaTested();
            return Arguments(words, 0, 0, error);
        }
        if (what == "bytes")
        {
            std::vector<int8_t> bytes;
            // Five values, each -128..127, replace all five flag bytes, overriding any opaque,
            // blended or alpha-tested line before them.
            if (!Arguments(words, 5, 5, error) ||
                !Integers(words, 1, words.size(), -128, 127, bytes, error))
                return false;
            std::copy(bytes.begin(), bytes.end(), material_.bytes);
            return true;
        }
        return UnknownLine(words, "material", error);
    }

    bool Finish(std::vector<uint8_t>& payload, std::string&) override
    {
        // Nothing to check here, since the five bytes and two strings have no count fields.
        payload = Y3DEncodeMaterial(material_);
        return true;
    }

private:
    Y3DMaterialSpec material_;
};

// The pixels are made when the block ends, so "type" and "mipmaps" may come in any order.
class TextureRecord : public Y3DTypedRecord
{
public:
    explicit TextureRecord(const std::string& baseFolder) : baseFolder_(baseFolder) {}

    bool AddLine(const std::vector<std::string>& words, std::string& error) override
    {
        const std::string& what = words[0];
        if (what == "type")
        {
            std::vector<int8_t> type;
            if (!Arguments(words, 1, 1, error) ||
                !Integers(words, 1, words.size(), -128, 127, type, error))
                return false;
            type_ = type[0];
            return true;
        }
        if (what == "mipmaps")
        {
            mipmaps_ = true;
            return Arguments(words, 0, 0, error);
        }
        // The source lines are png PATH, solid W H COLOUR and checker W H COLOUR COLOUR CELL; a
        // later source line replaces an earlier one.
        const size_t needed = what == "png" ? 1 : what == "solid" ? 3 : what == "checker" ? 5 : 0;
        if (needed == 0)
            return UnknownLine(words, "texture", error);
        if (!Arguments(words, needed, needed, error))
            return false;
        // The words are kept whole and parsed only in Finish.
        source_ = words;
        return true;
    }

    bool Finish(std::vector<uint8_t>& payload, std::string& error) override
    {
        if (source_.empty())
        {
            error = "a texture needs a png, solid or checker line";
            return false;
        }
        Y3DTextureSpec texture;
        // Pixels are made only now, when type and mipmaps are final; a failing source, such as an
        // unreadable PNG, fails the block.
        if (!MakePixels(texture, error))
            return false;
        payload = Y3DEncodeTexture(texture);
        return true;
    }

private:
    bool MakePixels(Y3DTextureSpec& texture, std::string& error) const
    {
        const std::string& what = source_[0];
        if (what == "png")
        {
            const std::string& path = source_[1];
            // A path not starting with '/' is read from the base folder, so "wood.png" becomes
            // baseFolder/wood.png.
            return Y3DTextureFromPng(path[0] == '/' ? path : baseFolder_ + "/" + path, type_,
                                     mipmaps_, texture, error);
        }
        std::vector<uint16_t> size;
        // Words 1 and 2 are width and height and word 3 the first colour, for both solid and
        // checker.
        if (!Integers(source_, 1, 3, 0, 0xFFFF, size, error))
            return false;
        uint32_t first;
        if (!Colour(source_[3], first, error))
            return false;
        if (what == "solid")
            return Y3DSolidTexture(type_, size[0], size[1], mipmaps_, first, texture, error);
        uint32_t second;
        std::vector<uint32_t> cell;
        // Checker adds the second colour at word 4 and the cell size at word 5. The cell must be
        // at least 1, so Y3DCheckerTexture's zero check is never hit from here.
        if (!Colour(source_[4], second, error) || !Integers(source_, 5, 6, 1, 0xFFFF, cell, error))
            return false;
        return Y3DCheckerTexture(type_, size[0], size[1], mipmaps_, first, second, cell[0], texture,
                                 error);
    }

    std::string baseFolder_;
    // Pixel type 2 unless a type line changes it.
    int8_t type_ = 2;
    bool mipmaps_ = false;
    std::vector<std::string> source_;
};

class FontRecord : public Y3DTypedRecord
{
public:
    bool AddLine(const std::vector<std::string>& words, std::string& error) override
    {
        const std::string& what = words[0];
        if (what == "line-height")
        {
            std::vector<uint16_t> height;
            if (!Arguments(words, 1, 1, error) ||
                !Integers(words, 1, words.size(), 0, 0xFFFF, height, error))
                return false;
            font_.lineHeight = height[0];
            return true;
        }
        if (what == "bitmap")
        {
            // bitmap CODE SCALE ROW...
            std::vector<uint16_t> numbers;
            // Words 1 and 2 are the code and scale, and the bitmap rows start at word 3, each row
            // one word, drawn as 0xFFFFFFFF.
            if (!Arguments(words, 3, SIZE_MAX, error) ||
                !Integers(words, 1, 3, 0, 0xFFFF, numbers, error))
                return false;
            Y3DGlyphSpec glyph;
            if (!Y3DBitmapGlyph(numbers[0], numbers[1],
                                std::vector<std::string>(words.begin() + 3, words.end()),
                                0xFFFFFFFFu, glyph, error))
                return false;
            // Glyphs are kept in line order; codes are not checked for duplicates.
            font_.glyphs.push_back(std::move(glyph));
            return true;
        }
        if (what != "glyph")
            return UnknownLine(words, "font", error);
        // glyph CODE WIDTH HEIGHT ADVANCE XOFFSET YOFFSET [COLOUR]
        if (!Arguments(words, 6, 7, error))
            return false;
        std::vector<uint16_t> sizes;
        std::vector<int16_t> metrics;
        // Words 1 to 3 (code, width, height) are unsigned 16-bit, and words 4 to 6 (advance, x
        // offset, y offset) are signed 16-bit.
        if (!Integers(words, 1, 4, 0, 0xFFFF, sizes, error) ||
            !Integers(words, 4, 7, -0x8000, 0x7FFF, metrics, error))
            return false;
        // An optional seventh value sets the colour; without it the glyph is 0xFFFFFFFF.
        uint32_t colour = 0xFFFFFFFFu;
        if (words.size() == 8 && !Colour(words[7], colour, error))
            return false;
        font_.glyphs.push_back(Y3DSolidGlyph(sizes[0], sizes[1], sizes[2], metrics[0], metrics[1],
                                             metrics[2], colour));
        return true;
    }

    bool Finish(std::vector<uint8_t>& payload, std::string& error) override
    {
        if (!CountFits(font_.glyphs.size(), 0xFFFF, "glyphs", error))
            return false;
        payload = Y3DEncodeFont(font_);
        return true;
    }

private:
    Y3DFontSpec font_;
};

class PhysicsNodeRecord : public Y3DTypedRecord
{
public:
    bool AddLine(const std::vector<std::string>& words, std::string& error) override
    {
        const std::string& what = words[0];
        std::vector<float> floats;
        if (what == "no-contact-response" || what == "never-sleep")
        {
            (what == "never-sleep" ? node_.neverSleep : node_.noContactResponse) = true;
            return Arguments(words, 0, 0, error);
        }
        if (what == "mass" || what == "friction" || what == "restitution")
        {
            // One float sets whichever of mass, friction and restitution the keyword names.
            if (!Arguments(words, 1, 1, error) || !Floats(words, 1, floats, error))
                return false;
            (what == "mass"       ? node_.mass
             : what == "friction" ? node_.friction
                                  : node_.restitution) = floats[0];
            return true;
        }
        if (what == "damping")
        {
            // Linear damping, then angular.
            if (!Arguments(words, 2, 2, error) || !Floats(words, 1, floats, error))
                return false;
            node_.linearDamping = floats[0];
            node_.angularDamping = floats[1];
            return true;
        }
        if (what == "shape" || what == "constraint")
        {
            auto& names = what == "shape" ? node_.shapes : node_.constraints;
            // Names go in before the count check; the 255 limit is checked in Finish.
            names.insert(names.end(), words.begin() + 1, words.end());
            UseNames(what == "shape" ? Y3DNameKind::Shape : Y3DNameKind::Constraint,
                     words.begin() + 1, words.end());
            return Arguments(words, 1, SIZE_MAX, error);
        }
        if (what == "attr")
            return AddAttribute(words, node_.attributes, error);
        return UnknownLine(words, "physics node", error);
    }

    bool Finish(std::vector<uint8_t>& payload, std::string& error) override
    {
        // Shapes and constraints are held to 255 because WriteShortNames gives their counts one
        // byte.
        if (!CountFits(node_.shapes.size(), 0xFF, "shapes", error) ||
            !CountFits(node_.constraints.size(), 0xFF, "constraints", error) ||
            !CountFits(node_.attributes.size(), 0xFFFF, "attributes", error))
            return false;
        payload = Y3DEncodePhysicsNode(node_);
        return true;
    }

private:
    Y3DPhysicsNodeSpec node_;
};

class ShapeRecord : public Y3DTypedRecord
{
public:
    explicit ShapeRecord(uint16_t kind) { shape_.kind = kind; }

    bool AddLine(const std::vector<std::string>& words, std::string& error) override
    {
        const std::string& what = words[0];
        std::vector<float> floats;
        // Placement lines work for every shape kind.
        if (what == "matrix" || what == "position")
        {
            const size_t count = what == "matrix" ? 12 : 3;
            if (!Arguments(words, count, count, error) || !Floats(words, 1, floats, error))
                return false;
            if (what == "matrix")
                std::copy(floats.begin(), floats.end(), shape_.rows);
            else
                shape_.SetPosition(floats[0], floats[1], floats[2]);
            return true;
        }
        const bool meshShape =
            shape_.kind == kY3DConvexShape || shape_.kind == kY3DTriangleMeshShape;
        // Size lines belong to primitive shapes, and vertex, indices and index-byte lines to
        // convex and triangle-mesh shapes. A line for the other group falls through to
        // UnknownLine.
        if (what == "size" && !meshShape)
        {
            const size_t count = SizeCount();
            if (!Arguments(words, count, count, error) || !Floats(words, 1, floats, error))
                return false;
            // A second size line replaces the first.
            shape_.sizes = floats;
            return true;
        }
        if (what == "vertex" && meshShape)
        {
            if (!Arguments(words, 3, 3, error) || !Floats(words, 1, floats, error))
                return false;
            // Each vertex line adds one x, y, z triple.
            shape_.vertices.insert(shape_.vertices.end(), floats.begin(), floats.end());
            return true;
        }
        if (what == "indices" && meshShape)
            return Arguments(words, 1, SIZE_MAX, error) &&
                   Integers(words, 1, words.size(), 0, 0xFFFF, shape_.indices, error);
        if (what == "index-byte" && meshShape)
        {
            std::vector<uint8_t> byte;
            if (!Arguments(words, 1, 1, error) || !Integers(words, 1, 2, 0, 0xFF, byte, error))
                return false;
            shape_.indexByte = byte[0];
            return true;
        }
        return UnknownLine(words, "shape", error);
    }

    bool Finish(std::vector<uint8_t>& payload, std::string& error) override
    {
        const bool meshShape =
            shape_.kind == kY3DConvexShape || shape_.kind == kY3DTriangleMeshShape;
        // Primitive shapes need exactly SizeCount floats, so one with no size line fails; mesh
        // shapes may be empty.
        if (!meshShape && shape_.sizes.size() != SizeCount())
        {
            error = "a shape needs its size line";
            return false;
        }
        payload = Y3DEncodeShape(shape_);
        return true;
    }

private:
    size_t SizeCount() const
    {
        // Sphere 1, cone 2, box and cylinder 3.
        return shape_.kind == kY3DSphereShape ? 1 : shape_.kind == kY3DConeShape ? 2 : 3;
    }

    Y3DShapeSpec shape_;
};

class ConstraintRecord : public Y3DTypedRecord
{
public:
    explicit ConstraintRecord(uint16_t kind) { constraint_.kind = kind; }

    bool AddLine(const std::vector<std::string>& words, std::string& error) override
    {
        const std::string& what = words[0];
        std::vector<float> floats;
        if (what == "other")
        {
            if (!Arguments(words, 1, 1, error))
                return false;
            constraint_.other = words[1];
            UseName(Y3DNameKind::PhysicsNode, words[1]);
            return true;
        }
        // Point constraints take no axis, so an "axis" line in one is unknown.
        if (what == "pivot" || (what == "axis" && constraint_.kind != kY3DPointConstraint))
        {
            if (!Arguments(words, 3, 3, error) || !Floats(words, 1, floats, error))
                return false;
            std::copy(floats.begin(), floats.end(),
                      what == "pivot" ? constraint_.pivot : constraint_.axis);
            return true;
        }
        return UnknownLine(words, "constraint", error);
    }

    bool Finish(std::vector<uint8_t>& payload, std::string&) override
    {
        payload = Y3DEncodeConstraint(constraint_);
        return true;
    }

private:
    Y3DConstraintSpec constraint_;
};

} // namespace

void Y3DTypedRecord::TakeNameUses(std::vector<Y3DNameUse>& uses)
{
    // Hands the queued names to the caller and empties the queue, so a second call adds nothing.
    uses.insert(uses.end(), nameUses_.begin(), nameUses_.end());
    nameUses_.clear();
}

void Y3DTypedRecord::UseNames(Y3DNameKind kind, std::vector<std::string>::const_iterator first,
                              std::vector<std::string>::const_iterator last)
{
    for (; first != last; ++first)
        UseName(kind, *first);
}

// An empty name is how a record says "none": nothing to look for.
void Y3DTypedRecord::UseName(Y3DNameKind kind, const std::string& name)
{
    if (!name.empty())
        nameUses_.push_back({0, std::string(), kind, name});
}

bool Y3DIsTypedRecordStart(const std::string& word)
{
    // Every word in this list opens a block that Y3DStartTypedRecord handles.
    for (const char* start :
         {"scene", "group", "geometry", "camera", "node", "mesh", "material", "texture", "font",
          "physics-node", "box-shape", "sphere-shape", "cylinder-shape", "cone-shape",
          "convex-shape", "trimesh-shape", "hinge", "point"})
    {
        if (word == start)
            return true;
    }
    return false;
}

std::unique_ptr<Y3DTypedRecord> Y3DStartTypedRecord(const std::vector<std::string>& words,
                                                    const std::string& baseFolder,
                                                    Y3DRecordSpec& record, std::string& error)
{
    const std::string& what = words[0];
    // "node KIND NAME" names a node kind by number; the others carry theirs.
    size_t nameAt = 1;
    if (what == "node")
    {
        long long kind;
        // node needs its kind as a number in the node range, and "node 20 cam" puts the name at
        // word 2.
        if (words.size() < 2 || !Y3DParseInteger(words[1], kY3DGroupNode, kY3DLastNode, kind))
        {
            error = "node needs a kind from 18 to 23";
            return nullptr;
        }
        // The number from the line becomes the record kind, which later picks NodeRecord through
        // the default branch.
        record.kind = uint16_t(kind);
        nameAt = 2;
    }
    else
    {
        // Every typed start is a kind name, spelled with the others in one table.
        Y3DParseKind(what, record.kind);
    }
    // Only "compress" may follow the name: "mesh hull" is plain, "mesh hull compress" is
    // compressed, and "mesh hull fast" fails.
    if (words.size() <= nameAt || words.size() > nameAt + 2 ||
        (words.size() == nameAt + 2 && words[nameAt + 1] != "compress"))
    {
        error = what + " takes a name and optionally \"compress\"";
        return nullptr;
    }
    record.name = words[nameAt];
    record.storage = words.size() == nameAt + 2 ? Y3DStorage::Compressed : Y3DStorage::Plain;

    // Node kinds, whether opened by group, geometry, camera or node, take the default branch.
    switch (record.kind)
    {
    case kY3DScene:
        return std::make_unique<SceneRecord>();
    case kY3DMesh:
        return std::make_unique<MeshRecord>();
    case kY3DMaterial:
        return std::make_unique<MaterialRecord>();
    case kY3DTexture:
        return std::make_unique<TextureRecord>(baseFolder);
    case kY3DFont:
        return std::make_unique<FontRecord>();
    case kY3DPhysicsNode:
        return std::make_unique<PhysicsNodeRecord>();
    case kY3DBoxShape:
    case kY3DSphereShape:
    case kY3DCylinderShape:
    case kY3DConeShape:
    case kY3DConvexShape:
    case kY3DTriangleMeshShape:
        return std::make_unique<ShapeRecord>(record.kind);
    case kY3DHingeConstraint:
    case kY3DPointConstraint:
        return std::make_unique<ConstraintRecord>(record.kind);
    default:
        return std::make_unique<NodeRecord>(record.kind);
    }
}

} // namespace Mox
