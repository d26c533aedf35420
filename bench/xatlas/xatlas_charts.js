// Lays out the meshes that `bench_charts meshes` wrote with xatlas (the npm package xatlas-web, default
// chart and pack options, all meshes in one atlas) and writes float u v per face corner, mesh after mesh,
// for `bench_charts table`. Prints the seconds that xatlas took.
//   node xatlas_charts.js <xatlas-web folder> <meshes file> <coordinates file>
'use strict';
const fs = require('fs');
const path = require('path');

const [folder, meshesPath, coordinatesPath] = process.argv.slice(2);
const dist = path.resolve(folder, 'node_modules', 'xatlas-web', 'dist');
// The package is built for web pages: it looks for a window and a document, and loads its wasm from
// the bytes given here instead of fetching them.
globalThis.window = {};
globalThis.document = {currentScript: {src: dist + '/'}};
const factory = require(path.join(dist, 'xatlas-web.js'));

function ReadMeshes(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let at = 0;
    const u32 = () => { const v = view.getUint32(at, true); at += 4; return v; };
    const meshes = [];
    for (let count = u32(); count > 0; --count) {
        const vertices = u32(), faces = u32();
        const positions = new Float32Array(3 * vertices);
        for (let i = 0; i < positions.length; ++i, at += 4)
            positions[i] = view.getFloat32(at, true);
        const indices = new Uint32Array(3 * faces);
        for (let i = 0; i < indices.length; ++i)
            indices[i] = u32();
        meshes.push({positions, indices});
    }
    return meshes;
}

factory({wasmBinary: fs.readFileSync(path.join(dist, 'xatlas-web.wasm')), print() {}, printErr() {}}).ready.then(x => {
    const meshes = ReadMeshes(fs.readFileSync(meshesPath));
    const start = process.hrtime.bigint();
    x.createAtlas();
    const ids = meshes.map(mesh => {
        if (mesh.indices.length === 0)
            return -1;
        // This build of xatlas reads its indices as 16-bit numbers.
        if (mesh.positions.length / 3 > 65536)
            throw new Error('a mesh of ' + mesh.positions.length / 3 + ' vertices, more than xatlas-web takes');
        const info = x.createMesh(mesh.positions.length / 3, mesh.indices.length, false, false);
        new Float32Array(x.HEAPF32.buffer, info.positionOffset, mesh.positions.length).set(mesh.positions);
        new Uint16Array(x.HEAPU16.buffer, info.indexOffset, mesh.indices.length).set(mesh.indices);
        const error = x.addMesh();
        if (error !== 0)
            throw new Error('xatlas refused a mesh: error ' + error);
        return info.meshId;
    });
    x.generateAtlas();
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    const out = [];
    meshes.forEach((mesh, m) => {
        const uv = new Float32Array(2 * mesh.indices.length);
        if (ids[m] >= 0) {
            const data = x.getMeshData(ids[m]);
            const indices = new Uint32Array(x.HEAPU32.buffer, data.indexOffset, data.newIndexCount);
            const coordinates = new Float32Array(x.HEAPF32.buffer, data.uvOffset, 2 * data.newVertexCount);
            for (let i = 0; i < indices.length; ++i) {
                uv[2 * i] = coordinates[2 * indices[i]];
                uv[2 * i + 1] = coordinates[2 * indices[i] + 1];
            }
        }
        out.push(Buffer.from(uv.buffer));
    });
    fs.writeFileSync(coordinatesPath, Buffer.concat(out));
    console.log(seconds.toFixed(3));
}).catch(error => {
    console.error('xatlas_charts: ' + error);
    process.exit(1);
});
