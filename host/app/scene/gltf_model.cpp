// glTF through tinygltf, whose implementation is compiled here. Images are never decoded here (their
// pixels are not needed, and decoding untrusted pictures is risk without use), so no stb_image: the
// bytes of an image inside the file are kept as they are, to be written out as a texture file.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include "gltf_model.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "file_paths.h"
#include "gltf_schema.h"
#include "read_error.h"

namespace hostscene {

namespace {

// tinygltf hands over the bytes of images inside the file (a buffer view of a .glb, a data: URI);
// they are kept undecoded in image->image.
bool KeepImageUndecoded(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                        const unsigned char* bytes, int size, void*) {
    // When there are no bytes, image->image is left as it was; returning true lets tinygltf carry
    // on with the next image.
    if (bytes && size > 0)
        image->image.assign(bytes, bytes + size);
    return true;
}

// The extension of a texture file for an image's bytes, by their signature (whatever media type the
// file claims); "" for a kind of picture that the host does not read.
std::string ImageExtension(const std::vector<unsigned char>& bytes) {
    // A byte vector shorter than a signature matches nothing, so a tiny or empty image gets "".
    auto startsWith = [&bytes](const char* signature, size_t length) {
        return bytes.size() >= length && std::memcmp(bytes.data(), signature, length) == 0;
    };
    return startsWith("\x89PNG", 4)        ? "png"
           : startsWith("\xFF\xD8\xFF", 3) ? "jpg"
           : startsWith("BM", 2)           ? "bmp"
                                           : "";
}

// FNV-1a of the bytes, as eight hexadecimal digits.
std::string ContentHash(const std::vector<unsigned char>& bytes) {
    // The standard 32-bit FNV offset basis and prime; each byte is XORed in before the multiply,
    // which wraps modulo 2^32.
    uint32_t hash = 2166136261u;
    for (unsigned char b : bytes)
        hash = (hash ^ b) * 16777619u;
    // Eight digits plus the terminating null.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", unsigned(hash));
    return text;
}

// Writes an image held inside a glTF file to a texture file of the temporary folder, named after the
// glTF file, the image and its bytes (the same model gives the same file, other contents other files);
// its path.
std::string WriteEmbeddedImage(const tinygltf::Image& image, int imageIndex, const std::string& gltfPath) {
    const std::string extension = ImageExtension(image.image);
    // Nothing is written for an unknown picture kind, and the caller then sets no bitmap.
    if (extension.empty())
        return "";
    // The error_code overloads keep a missing or unwritable temporary folder from throwing; such a
    // failure shows up when the file is opened below.
    std::error_code failed;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(failed) / "qhost-gltf-images";
    std::filesystem::create_directories(folder, failed);
    // The stem drops the folder and the last extension: "models/car.glb" with image 2 gives "car
    // image 2 1a2b3c4d.png" for a PNG whose hash is 1a2b3c4d; a name without a dot is kept whole.
    std::string stem = gltfPath.substr(FolderOf(gltfPath).size());
    stem = stem.substr(0, stem.find_last_of('.'));
    const std::string path = (folder / (stem + " image " + std::to_string(imageIndex) + " " +
                                        ContentHash(image.image) + "." + extension))
                                 .string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // fclose can fail while flushing buffered bytes, so its result counts as part of the write.
    bool written = file && std::fwrite(image.image.data(), 1, image.image.size(), file) == image.image.size();
    if (file && std::fclose(file) != 0)
        written = false;
    if (!written)
        Fail("images[" + std::to_string(imageIndex) + "]", "cannot be written to the texture file " + path);
    return path;
}

std::string FirstLine(const std::string& text) {
    // Without a newline, find gives npos and the whole text is kept.
    return text.substr(0, text.find('\n'));
}

// Bounds-checked reading of an accessor's elements.
class AccessorReader {
  public:
    // user: the place that refers to the accessor.
    AccessorReader(const tinygltf::Model& model, int index, const std::string& user)
        : place("accessors[" + std::to_string(index) + "]") {
        // The error names the referring user, because the accessor itself does not exist to be
        // named.
        if (index < 0 || size_t(index) >= model.accessors.size())
            Fail(user, "refers to accessor " + std::to_string(index) + ", which does not exist");
        const tinygltf::Accessor& a = model.accessors[size_t(index)];
        if (a.sparse.isSparse)
            Fail(place, "sparse accessors are not supported");
        componentType = a.componentType;
        normalized = a.normalized;
        count = a.count;
        components = tinygltf::GetNumComponentsInType(uint32_t(a.type));
        componentSize = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
        if (components <= 0 || componentSize <= 0)
            Fail(place, "has an unknown type or component type");
        if (a.bufferView < 0) {
            // Every element is zero; the file holds none of them, so their number is bounded by what its
            // buffers hold instead, as if the elements were stored.
            size_t held = 0;
            for (const tinygltf::Buffer& buffer : model.buffers)
                held += buffer.data.size();
            // Dividing avoids overflow: 1200 bytes of buffers allow at most 100 float VEC3
            // elements of 12 bytes each.
            if (count > held / (size_t(components) * size_t(componentSize)))
                Fail(place, "has " + std::to_string(count) +
                                " elements without a buffer view, more than the file's buffers could hold");
            // data stays null, so Float and Index return 0 for every element.
            return;
        }
        if (size_t(a.bufferView) >= model.bufferViews.size())
            Fail(place, "refers to a buffer view that does not exist");
        const tinygltf::BufferView& view = model.bufferViews[size_t(a.bufferView)];
        if (view.buffer < 0 || size_t(view.buffer) >= model.buffers.size())
            Fail(place, "its buffer view refers to a buffer that does not exist");
        const std::vector<unsigned char>& buffer = model.buffers[size_t(view.buffer)].data;
        int byteStride = a.ByteStride(view);
        if (byteStride <= 0)
            Fail(place, "has an invalid byte stride");
        stride = size_t(byteStride);
        size_t elementSize = size_t(components) * size_t(componentSize);
        // The offset is checked first, so buffer.size() - view.byteOffset cannot wrap below zero.
        if (view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset)
            Fail(place, "its buffer view lies outside its buffer");
        // The division check keeps (count - 1) * stride from overflowing. With 96 bytes after the
        // accessor's offset, stride 12 and 12-byte elements, 8 elements end at byte 96 and fit,
        // while 9 would end at 108 and are refused.
        if (count > 0 &&
            (a.byteOffset > view.byteLength || (count - 1) > (view.byteLength - a.byteOffset) / stride ||
             (count - 1) * stride + elementSize > view.byteLength - a.byteOffset))
            Fail(place, "lies outside its buffer view");
        // From here on, element i and component c lie inside the checked range for any i below
        // count and c below components.
        data = buffer.data() + view.byteOffset + a.byteOffset;
    }

    void Expect(int expectedComponents, const char* what) const {
        if (components != expectedComponents)
            Fail(place, std::string(what) + " need " + std::to_string(expectedComponents) +
                            " components, it has " + std::to_string(components));
    }

    // Only float, unsigned byte and unsigned short components are read. Normalized values scale to
    // 0..1: a byte of 255 gives 1.0 and 128 gives about 0.502.
    float Float(size_t i, int c) const {
        if (!data)
            return 0.0f;
        const unsigned char* p = data + i * stride + size_t(c) * size_t(componentSize);
        switch (componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f;
            // memcpy reads the float without needing the buffer to be aligned.
            std::memcpy(&f, p, 4);
            return f;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return normalized ? float(*p) / 255.0f : float(*p);
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            return normalized ? float(Unsigned(p)) / 65535.0f : float(Unsigned(p));
        default:
            Fail(place, "has a component type that cannot be read as a number here");
        }
    }

    // Reads component 0 of element i; callers check that indices have one component.
    uint32_t Index(size_t i) const {
        if (!data)
            return 0;
        const unsigned char* p = data + i * stride;
        if (componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
            componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ||
            componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
            return Unsigned(p);
        Fail(place, "indices must be unsigned integers");
    }

    size_t count = 0;
    std::string place;

  private:
    // Assembles a little-endian value from the highest byte down: the bytes 0x34 0x12 of an
    // unsigned short give 0x1234.
    uint32_t Unsigned(const unsigned char* p) const {
        uint32_t v = 0;
        for (int b = componentSize - 1; b >= 0; b--)
            v = (v << 8) | p[b];
        return v;
    }
    const unsigned char* data = nullptr;
    size_t stride = 0;
    int componentType = 0;
    int components = 0;
    int componentSize = 0;
    bool normalized = false;
};

// The corners of the triangles of a primitive, as indices into its vertices.
std::vector<uint32_t> TriangleCorners(int mode, const std::vector<uint32_t>& order,
                                      const std::string& place) {
    std::vector<uint32_t> corners;
    size_t n = order.size();
    switch (mode) {
    case TINYGLTF_MODE_TRIANGLES:
        // A plain triangle list is used as it is, three corners per triangle.
        if (n % 3 != 0)
            Fail(place, "has " + std::to_string(n) + " corners, not a multiple of 3");
        return order;
    case TINYGLTF_MODE_TRIANGLE_STRIP:
        // n corners give n - 2 triangles; odd ones swap their last two corners to keep the
        // winding, so a b c d gives (a b c) and (b d c).
        for (size_t i = 0; i + 2 < n; i++) {
            bool odd = i % 2 != 0;
            corners.insert(corners.end(), {order[i], order[odd ? i + 2 : i + 1], order[odd ? i + 1 : i + 2]});
        }
        return corners;
    case TINYGLTF_MODE_TRIANGLE_FAN:
        // Every triangle shares the first corner: a b c d gives (a b c) and (a c d). Fewer than
        // three corners give no triangles, for strips as well.
        for (size_t i = 1; i + 1 < n; i++)
            corners.insert(corners.end(), {order[0], order[i], order[i + 1]});
        return corners;
    default:
        return corners; // points and lines
    }
}

// Adds the primitive's triangles to mesh; true when it brought texture coordinates.
bool AddPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive, USHORT matId,
                  const std::string& place, MeshData& mesh) {
    auto position = primitive.attributes.find("POSITION");
    if (position == primitive.attributes.end())
        Fail(place, "has no POSITION attribute");
    // place names the primitive, so a missing accessor is reported against it.
    AccessorReader positions(model, position->second, place);
    positions.Expect(3, "positions");
    std::vector<uint32_t> order;
    if (primitive.indices >= 0) {
        AccessorReader indices(model, primitive.indices, place);
        indices.Expect(1, "indices");
        for (size_t i = 0; i < indices.count; i++) {
            order.push_back(indices.Index(i));
            // Checked here so that face corners built as base + index always fall on this
            // primitive's vertices.
            if (order.back() >= positions.count)
                Fail(indices.place, "element " + std::to_string(i) + " is index " +
                                        std::to_string(order.back()) + ", outside the " +
                                        std::to_string(positions.count) + " vertices");
        }
    } else {
        // Without indices, the vertices are used in order from 0 to count - 1.
        for (size_t i = 0; i < positions.count; i++)
            order.push_back(uint32_t(i));
    }
    std::vector<uint32_t> corners = TriangleCorners(primitive.mode, order, place);
    // Returning before any vertex is added means that points, lines and too-short strips or fans
    // leave mesh untouched.
    if (corners.empty())
        return false;

    // Corners are relative to this primitive, and base shifts them past the vertices of earlier
    // primitives. Every position is appended, even ones that no triangle uses.
    DWORD base = DWORD(mesh.verts.size());
    for (size_t i = 0; i < positions.count; i++)
        mesh.verts.emplace_back(positions.Float(i, 0), positions.Float(i, 1), positions.Float(i, 2));
    // Channel 1 runs alongside the vertices; primitives without coordinates map to (0, 0).
    auto texcoord = primitive.attributes.find("TEXCOORD_0");
    bool hasTexcoords = texcoord != primitive.attributes.end();
    if (hasTexcoords) {
        AccessorReader uvs(model, texcoord->second, place);
        uvs.Expect(2, "texture coordinates");
        // Equal counts keep channel 1 parallel to the vertices, which the map faces below depend
        // on.
        if (uvs.count != positions.count)
            Fail(uvs.place, "has " + std::to_string(uvs.count) + " texture coordinates for " +
                                std::to_string(positions.count) + " vertices");
        // v is flipped: a glTF v of 0.25 becomes 0.75.
        for (size_t i = 0; i < uvs.count; i++)
            mesh.mapVerts.emplace_back(uvs.Float(i, 0), 1.0f - uvs.Float(i, 1), 0.0f);
    } else {
        mesh.mapVerts.resize(mesh.verts.size());
    }
    for (size_t i = 0; i < corners.size(); i += 3) {
        MeshFace face;
        face.v = {base + corners[i], base + corners[i + 1], base + corners[i + 2]};
        face.matId = matId;
        mesh.faces.push_back(face);
        // Map faces reuse the vertex indices because map vertices and vertices run in step.
        mesh.mapFaces.push_back(face.v);
    }
    return hasTexcoords;
}

} // namespace

void LoadGltfModel(const std::string& path, tinygltf::Model& model) {
    std::string contents;
    if (!ReadWholeFile(path, contents))
        Fail("", "cannot be read");
    ParseGltfModel(path, contents, model);
}

void ParseGltfModel(const std::string& path, const std::string& contents, tinygltf::Model& model) {
    // The length is passed to tinygltf as an unsigned value, so larger contents are refused before
    // the cast below.
    if (contents.size() > UINT32_MAX)
        Fail("", "is larger than a glTF file can be");
    // The schema check runs on the raw text before tinygltf parses it.
    CheckGltfSchema(path, contents);
    tinygltf::TinyGLTF loader;
    // Replaces tinygltf's decoder, so embedded image bytes arrive in Image::image undecoded.
    loader.SetImageLoader(KeepImageUndecoded, nullptr);
    std::string error, warning;
    const std::string folder = FolderOf(path);
    const unsigned length = unsigned(contents.size());
    // The file name alone picks the reader: only a .glb extension, in any case, is read as binary.
    // folder is where external buffers are looked for.
    bool ok = ExtensionOf(path) == "glb"
                  ? loader.LoadBinaryFromMemory(&model, &error, &warning,
                                                reinterpret_cast<const unsigned char*>(contents.data()),
                                                length, folder)
                  : loader.LoadASCIIFromString(&model, &error, &warning, contents.data(), length, folder);
    if (!ok)
        Fail("", error.empty() ? "cannot be read as glTF 2.0" : FirstLine(error));
}

MeshData GltfMesh(const tinygltf::Model& model, int meshIndex, std::vector<int>& materials) {
    std::string meshPlace = "meshes[" + std::to_string(meshIndex) + "]";
    if (meshIndex < 0 || size_t(meshIndex) >= model.meshes.size())
        Fail(meshPlace, "does not exist (the file has " + std::to_string(model.meshes.size()) + " meshes)");
    MeshData mesh;
    materials.clear();
    const std::vector<tinygltf::Primitive>& primitives = model.meshes[size_t(meshIndex)].primitives;
    bool anyTexcoords = false;
    for (size_t p = 0; p < primitives.size(); p++) {
        // Any negative material index is folded to -1, meaning no material.
        int material = std::max(primitives[p].material, -1);
        if (material >= int(model.materials.size()))
            Fail(meshPlace + ".primitives[" + std::to_string(p) + "]",
                 "refers to a material that does not exist");
        // Slots follow first use: primitives with materials 3, -1, 3 give materials {3, -1} and
        // material IDs 0, 1, 0.
        size_t slot = 0;
        while (slot < materials.size() && materials[slot] != material)
            slot++;
        if (slot == materials.size())
            materials.push_back(material);
        std::string place = meshPlace + ".primitives[" + std::to_string(p) + "]";
        // AddPrimitive comes first in the ||, so it runs for every primitive, even after one has
        // already brought coordinates.
        anyTexcoords = AddPrimitive(model, primitives[p], USHORT(slot), place, mesh) || anyTexcoords;
    }
    // When no primitive had coordinates, the zero-filled channel is dropped entirely.
    if (!anyTexcoords) {
        mesh.mapVerts.clear();
        mesh.mapFaces.clear();
    }
    return mesh;
}

std::string GltfImageFile(const tinygltf::Model& model, int imageIndex, const std::string& gltfPath) {
    // An index out of range, such as a texture source of -1, gives "", which the caller treats as
    // no bitmap.
    if (imageIndex < 0 || size_t(imageIndex) >= model.images.size())
        return "";
    const tinygltf::Image& image = model.images[size_t(imageIndex)];
    if (!image.image.empty())
        return WriteEmbeddedImage(image, imageIndex, gltfPath);
    const std::string& uri = image.uri;
    // A data: URI whose bytes were not kept gives "" rather than a file name.
    if (uri.empty() || uri.compare(0, 5, "data:") == 0)
        return "";
    const std::string folder = FolderOf(gltfPath);
    // URIs escape special characters as %XX.
    std::string name;
    for (size_t i = 0; i < uri.size(); i++) {
        // Decoding needs two hex digits after the %: "my%20tex.png" becomes "my tex.png", while a
        // lone "%2" at the end stays literal.
        if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit((unsigned char)uri[i + 1]) &&
            std::isxdigit((unsigned char)uri[i + 2])) {
            name += char(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            name += uri[i];
        }
    }
    // An absolute name is kept as it is; otherwise it is taken from the glTF file's folder.
    return ResolvePath(folder, name);
}

} // namespace hostscene
