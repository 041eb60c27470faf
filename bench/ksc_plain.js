#!/usr/bin/env node
// The official Kaitai Struct parser of a template, compiled without debug
// (as an application would ship it), reading a whole file:
//
//   ksc_plain.js --compile TEMPLATE.ksy OUT_DIR   the compiled modules written
//   ksc_plain.js OUT_DIR MODULE.js FILE           FILE parsed, every field and
//                                                 instance touched; their count
//
// The toolchain is looked for as tests/ksy/ksc_fields.js looks for it.
"use strict";

const fs = require("fs");
const path = require("path");

function modulesDir() {
  const dirs = [];
  if (process.env.MORVA_KAITAI_DIR) dirs.push(process.env.MORVA_KAITAI_DIR);
  const cache = process.env.XDG_CACHE_HOME || path.join(process.env.HOME || require("os").homedir(), ".cache");
  dirs.push(path.join(cache, "morva", "kaitai"));
  for (const d of dirs) {
    const m = path.join(d, "node_modules");
    if (fs.existsSync(path.join(m, "kaitai-struct-compiler")) && fs.existsSync(path.join(m, "kaitai-struct"))) return m;
  }
  return null;
}

function fail(why) {
  process.stderr.write(why + "\n");
  process.exit(2);
}

const modules = modulesDir();
if (!modules) fail("ksc_plain.js: the Kaitai Struct compiler is not installed (scripts/setup test)");
const args = process.argv.slice(2);

async function compileTo(template, out) {
  const compiler = require(path.join(modules, "kaitai-struct-compiler"));
  const yaml = require(path.join(modules, "js-yaml"));
  const spec = yaml.load(fs.readFileSync(template, "utf8"));
  const importer = {importYaml: (name) => Promise.reject(new Error("no import " + name))};
  const files = await compiler.compile("javascript", spec, importer, false);
  fs.mkdirSync(out, {recursive: true});
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(out, name), text);
}

// Every value reachable from the root: seq fields (own properties) and
// instances (getters of the class), arrays element by element.
function touch(root) {
  let n = 0;
  const stack = [root];
  while (stack.length > 0) {
    const v = stack.pop();
    ++n;
    if (Array.isArray(v)) {
      for (let i = v.length - 1; i >= 0; --i) stack.push(v[i]);
      continue;
    }
    if (v === null || typeof v !== "object" || v instanceof Uint8Array || !("_io" in v)) continue;
    for (const k of Object.keys(v)) if (k.charAt(0) !== "_") stack.push(v[k]);
    const proto = Object.getPrototypeOf(v);
    for (const k of Object.getOwnPropertyNames(proto)) {
      const d = Object.getOwnPropertyDescriptor(proto, k);
      if (d && d.get && k.charAt(0) !== "_") stack.push(v[k]);
    }
  }
  return n;
}

function parse(dir, moduleFile, file) {
  const KaitaiStream = require(path.join(modules, "kaitai-struct", "KaitaiStream"));
  const Module = require("module");
  const resolve = Module._resolveFilename;
  Module._resolveFilename = function (request, ...rest) {
    if (request === "kaitai-struct/KaitaiStream") return path.join(modules, "kaitai-struct", "KaitaiStream.js");
    return resolve.call(this, request, ...rest);
  };
  const exported = require(path.resolve(dir, moduleFile));
  const cls = typeof exported === "function" ? exported : Object.values(exported)[0];
  const buf = fs.readFileSync(file);
  const root = new cls(new KaitaiStream(buf.buffer.slice(buf.byteOffset, buf.byteOffset + buf.length)));
  process.stdout.write(touch(root) + "\n");
}

if (args[0] === "--compile" && args.length === 3) {
  compileTo(args[1], args[2]).catch((e) => fail("ksc_plain.js: " + (e && e.message ? e.message : e)));
} else if (args.length === 3) {
  parse(args[0], args[1], args[2]);
} else {
  fail("usage: ksc_plain.js --compile TEMPLATE.ksy OUT_DIR | ksc_plain.js OUT_DIR MODULE.js FILE");
}
