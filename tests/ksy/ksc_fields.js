#!/usr/bin/env node
// The official Kaitai Struct toolchain's reading of a file, in the lines of
// `morva --fields`, so that the two can be compared line by line:
//
//   ksc_fields.js TEMPLATE.ksy FILE        every field of FILE, one a line
//   ksc_fields.js --check TEMPLATE.ksy     compile only: the errors
//
// The compiler (npm kaitai-struct-compiler), its runtime (kaitai-struct) and
// js-yaml are looked for in $MORVA_KAITAI_DIR/node_modules, else in
// ${XDG_CACHE_HOME:-~/.cache}/morva/kaitai/node_modules, where scripts/setup
// installs them. The template is compiled in memory in debug mode
// (`-t javascript --debug`); nothing is written.
//
// Exit status: 0 the whole file read; 4 the parse stopped part-way (what was
// read is printed, then the `!` line); 2 the template does not compile, or
// the toolchain is missing (a reason on standard error); 1 a bad command
// line.
//
// How each line is made from the runtime's objects:
// - Fields are taken in the template's order: for each type, its `seq` ids,
//   then its `instances` ids (each instance is read here, by its getter),
//   so the order is the template's, not the compiler's (which sorts
//   instances by name). The type of an object is known from its class: the
//   compiler makes one class a type, nested as the types are, so walking
//   the template's `types` beside the classes names each class's type.
// - OFFSET and SIZE come from the debug entries (`_debug.ID` for a seq
//   field, `_debug._m_ID` for an instance; `.arr[i]` for each element of a
//   repeat). The compiler's entries hold the stream's byte position only;
//   the generated code is given, before it runs, two more members in each
//   entry: the stream itself, and the position in bits at its start and end
//   (`pos * 8 - bitsLeft`), so that bit fields are placed exactly.
// - A substream (`size`, `size-eos`, `terminator` with a type) is a view of
//   the file's buffer in this runtime, its `byteOffset` the view's place in
//   the file: offset = byteOffset + position. A stream whose buffer is not
//   the file's is the output of `process` (or of a nested process): every
//   field read from it has OFFSET `-`; its SIZE is still its own span.
// - OFFSET is decimal; a field that starts inside a byte, after K bits of
//   byte B, is `B.K` (K = 0 is plain `B`). SIZE is bytes; a field read with
//   `bN` (an integer or, for b1, a boolean) is `Nb`, and so is any span that
//   does not start and end on byte boundaries. A read of bits is placed by
//   its bit position, a read of bytes by its byte position (the runtime
//   keeps a type's left-over bits past its end, but a byte read ignores
//   them); a struct or array that read bits spans from the bit where it
//   started to the bit where it ended (`nibbles 124 12b`).
// - A value instance (an entry with no position) has OFFSET and SIZE `-`.
// - VALUE: integers decimal (a u8 above 2^53 as the runtime rounds it);
//   an enum `7(name)`, the label from the compiler's enum object that the
//   field's debug entry names (a number the enum does not name: `7`); `true` /
//   `false`; floats as JavaScript's String() writes them (the shortest text
//   that reads back the same: `1.5`, `1e+21`, `NaN`, `Infinity`); bytes
//   `hex:` with lower-case pairs, at most 32 bytes then `...`; a string
//   as JSON.stringify writes it; a struct `{type}` (the template's type
//   name, the root's `meta/id`); a repeat `[N]`; `null` for a field whose
//   `if` did not hold (OFFSET and SIZE `-`). The root itself has no line.
//   An array of a value instance (`value: [1000, 2]`) prints as `[N]` with
//   its elements under `-`; a literal of bytes only (`[1, 2]`) is bytes.
// - PATH is the template's ids joined by `.`, `name[i]` for an element.
// - A parse that throws: every field that ended before it, depth first as
//   above, then `! OFFSET - !error REASON (in PATH)`, PATH the innermost
//   field being read, OFFSET where it starts (for a value instance, the
//   positioned instance of its struct that it was reading, else the value
//   itself at `-`). REASON: `not valid` for a failed `contents` or
//   `valid`, `end of stream` for a read past the end of its stream, else
//   the error's own message.
"use strict";

const fs = require("fs");
const path = require("path");

function findToolchain() {
  const dirs = [];
  if (process.env.MORVA_KAITAI_DIR) dirs.push(process.env.MORVA_KAITAI_DIR);
  const cache = process.env.XDG_CACHE_HOME || path.join(process.env.HOME || require("os").homedir(), ".cache");
  dirs.push(path.join(cache, "morva", "kaitai"));
  for (const d of dirs) {
    const m = path.join(d, "node_modules");
    if (fs.existsSync(path.join(m, "kaitai-struct-compiler")) && fs.existsSync(path.join(m, "kaitai-struct")) &&
        fs.existsSync(path.join(m, "js-yaml"))) {
      return m;
    }
  }
  return null;
}

function fail(status, message) {
  process.stderr.write(message + "\n");
  process.exit(status);
}

const args = process.argv.slice(2);
const checkOnly = args[0] === "--check";
if (checkOnly) args.shift();
if (args.length !== (checkOnly ? 1 : 2)) {
  fail(1, "usage: ksc_fields.js TEMPLATE.ksy FILE | ksc_fields.js --check TEMPLATE.ksy");
}
const modules = findToolchain();
if (!modules) fail(2, "ksc_fields.js: the Kaitai Struct compiler is not installed (scripts/setup test)");
const compiler = require(path.join(modules, "kaitai-struct-compiler"));
const KaitaiStream = require(path.join(modules, "kaitai-struct", "KaitaiStream"));
const yaml = require(path.join(modules, "js-yaml"));

// --- compiling -------------------------------------------------------------

const templatePath = path.resolve(args[0]);

function loadYaml(file) {
  let text;
  try {
    text = fs.readFileSync(file, "utf8");
  } catch (e) {
    throw new Error(file + ": " + e.message);
  }
  return yaml.load(text);
}

// Imports: `/common/riff` under each folder above the template (nearest
// first), a relative one beside the template that imports it.
const importer = {
  importYaml(name, mode) {
    let candidates = [];
    if (mode === "abs" || name.startsWith("/")) {
      const rel = name.replace(/^\/+/, "");
      for (let d = path.dirname(templatePath);; d = path.dirname(d)) {
        candidates.push(path.join(d, rel + ".ksy"));
        if (d === path.dirname(d)) break;
      }
    } else {
      candidates.push(path.resolve(path.dirname(templatePath), name + ".ksy"));
    }
    const found = candidates.find((c) => fs.existsSync(c));
    if (!found) return Promise.reject(new Error("import " + name + " not found"));
    try {
      const spec = loadYaml(found);
      return Promise.resolve(spec);
    } catch (e) {
      return Promise.reject(e);
    }
  },
};

// Each debug entry is given its stream and its bit positions (see above).
function instrument(code) {
  code = code.replace(/\{ start: ([\w.]+)\.pos, ioOffset: ([\w.]+)\.byteOffset/g,
                      (_, io) => `{ start: ${io}.pos, ioOffset: ${io}.byteOffset, stream: ${io}, ` +
                                 `bitStart: ${io}.pos * 8 - ${io}.bitsLeft, bits0: ${io}._morvaBits | 0`);
  code = code.replace(/(this\._debug\.[\w$]+(?:\.arr\[[^\]]+\])?)\.end = ([\w.]+)\.pos;/g,
                      (_, entry, io) => `${entry}.end = ${io}.pos; ${entry}.bitEnd = ${io}.pos * 8 - ${io}.bitsLeft; ` +
                                        `${entry}.bits1 = ${io}._morvaBits | 0;`);
  return code;
}
for (const name of ["readBitsIntBe", "readBitsIntLe"]) {
  const read = KaitaiStream.prototype[name];
  KaitaiStream.prototype[name] = function (n) {
    this._morvaBits = (this._morvaBits | 0) + 1;
    return read.call(this, n);
  };
}

async function compile() {
  let spec;
  try {
    spec = loadYaml(templatePath);
  } catch (e) {
    fail(2, templatePath + ": " + e.message);
  }
  if (!spec || !spec.meta || !spec.meta.id) fail(2, templatePath + ": no meta/id");
  // This build of the compiler reports its errors (a rejected promise) and
  // not its warnings.
  let files;
  try {
    files = await compiler.compile("javascript", spec, importer, true);
  } catch (e) {
    fail(2, templatePath + ": " + (e && e.message ? e.message : String(e)));
  }
  return {spec, files};
}

function snakeToLowerCamel(id) {
  return id.replace(/_([a-z0-9])/g, (_, c) => c.toUpperCase());
}
function snakeToUpperCamel(id) {
  const s = snakeToLowerCamel(id);
  return s.charAt(0).toUpperCase() + s.slice(1);
}

// The compiled modules, run with a require that serves the runtime and the
// other compiled files.
function loadModules(files) {
  const cache = {};
  function load(file) {
    if (cache[file]) return cache[file].exports;
    const module = {exports: {}};
    cache[file] = module;
    const req = (name) => {
      if (name === "kaitai-struct/KaitaiStream") return KaitaiStream;
      const base = path.basename(name).replace(/\.js$/, "") + ".js";
      if (files[base] === undefined) throw new Error("no compiled module " + name);
      return load(base);
    };
    const run = new Function("exports", "require", "module", instrument(files[file]));
    run(module.exports, req, module);
    return module.exports;
  }
  const out = {};
  for (const f of Object.keys(files)) out[f] = load(f);
  return out;
}

// --- types of objects ------------------------------------------------------

const typeOfClass = new Map();  // class -> {name, spec}
function mapTypes(cls, name, spec) {
  if (!cls || typeOfClass.has(cls)) return;
  typeOfClass.set(cls, {name, spec});
  const types = spec.types || {};
  for (const t of Object.keys(types)) mapTypes(cls[snakeToUpperCamel(t)], t, types[t]);
}

// --- values ----------------------------------------------------------------

function hex(bytes) {
  let s = "hex:";
  const n = Math.min(bytes.length, 32);
  for (let i = 0; i < n; i++) s += bytes[i].toString(16).padStart(2, "0");
  return bytes.length > 32 ? s + "..." : s;
}

// The label of an enum value from the enum object the compiler made, by the
// name that the debug entry of every enum field gives ("Png.ColorType",
// value instances too); its labels are the template's in upper case.
const classes = {};
function compiledLabel(enumName, n) {
  let e = classes;
  for (const part of String(enumName).split(".")) e = e && e[part];
  if (!e || typeof e !== "object") return undefined;
  const label = e[n];
  return typeof label === "string" ? label.toLowerCase() : null;
}

function scalar(v, field, d) {
  if (typeof v === "boolean") return v ? "true" : "false";
  if (typeof v === "bigint") return v.toString();
  if (typeof v === "number") {
    const isFloat = field && /^f[48]/.test(String(field.type || ""));
    // An integer in full (BigInt: no exponent past 1e21); a float as String().
    const text = Number.isInteger(v) && !isFloat ? BigInt(v).toString() : String(v);
    if (d && d.enumName) {
      const label = compiledLabel(d.enumName, v);
      return label === null || label === undefined ? text : `${text}(${label})`;
    }
    return text;
  }
  if (typeof v === "string") return JSON.stringify(v);
  if (v instanceof Uint8Array) return hex(v);
  return null;  // a struct or an array: the caller's
}

// --- the walk --------------------------------------------------------------

let fileBuffer = null;
const lines = [];
let failure = null;  // {offset, path, reason} once the parse stopped

// Where a field was read, in bits from the file's start. A read of whole
// bytes is at the stream's byte position, whatever bits the stream still
// holds (the runtime keeps them past the end of a type that ended inside a
// byte); a read of bits at the bit position.
function place(d) {
  if (!d || d.start === undefined) return null;
  const processed = d.stream && d.stream._buffer !== fileBuffer;
  const bits = d.bits1 !== undefined && d.bits0 !== undefined && d.bits1 > d.bits0;
  const base = (d.ioOffset || 0) * 8;
  const byteStart = base + d.start * 8;
  const byteEnd = d.end === undefined ? undefined : base + d.end * 8;
  const bitEnd = d.end === undefined ? undefined : base + d.bitEnd;
  return {processed, bits, byteStart, byteEnd, start: bits ? base + d.bitStart : byteStart,
          end: bits ? bitEnd : byteEnd};
}

function offsetText(p) {
  if (!p || p.processed) return "-";
  const b = Math.floor(p.start / 8), k = p.start % 8;
  return k === 0 ? String(b) : `${b}.${k}`;
}

function sizeText(p, leafBits) {
  if (!p || p.end === undefined) return "-";
  const n = p.end - p.start;
  if (leafBits || n % 8 !== 0 || p.start % 8 !== 0) return `${n}b`;
  return String(n / 8);
}

function reasonOf(e) {
  if (!e) return "unknown";
  const name = e.name || (e.constructor && e.constructor.name) || "";
  if (/^Validation/.test(name)) return "not valid";
  if (name === "EOFError" || e instanceof RangeError) return "end of stream";
  return String(e.message || e).replace(/\s+/g, " ");
}

function isStruct(v) {
  return v !== null && typeof v === "object" && v._io !== undefined && v._debug !== undefined;
}

function lowerCamelToSnake(js) {
  return js.replace(/[A-Z]/g, (c) => "_" + c.toLowerCase());
}

// The type of a struct: from the template, or, for a class the walk of the
// templates did not name, its seq fields as its debug entries list them.
function typeOf(obj) {
  let info = typeOfClass.get(obj.constructor);
  if (!info) {
    const seq = Object.keys(obj._debug).filter((k) => !k.startsWith("_m_")).map((k) => ({id: lowerCamelToSnake(k)}));
    info = {name: lowerCamelToSnake(obj.constructor.name.replace(/^[A-Z]/, (c) => c.toLowerCase())),
            spec: {seq}};
    typeOfClass.set(obj.constructor, info);
  }
  return info;
}

// One field: its line and, for a struct or an array, what is inside.
// `d` is its debug entry (none for a field not read). Returns false once
// the parse is found stopped in it.
function emit(fieldPath, v, d, field, error) {
  const p = place(d);
  const open = d && d.start !== undefined && d.end === undefined;
  const stop = (at, path) => {
    failure = {offset: offsetText(at), path, reason: reasonOf(error)};
    return false;
  };
  if (d && d.validationError) {
    error = d.validationError;
    return stop(p, fieldPath);
  }
  const container = Array.isArray(v) ? "array" : isStruct(v) ? "struct" : null;
  if (container) {
    const at = lines.length;
    if (!open) lines.push(null);  // its line, once it is known to have ended
    if (container === "array") {
      const arr = (d && d.arr) || [];
      for (let i = 0; i < v.length; i++) {
        const ed = arr[i];
        const elementOpen = ed && ed.start !== undefined && ed.end === undefined;
        if (!emit(`${fieldPath}[${i}]`, v[i], ed, field, elementOpen ? error : null)) return false;
      }
      if (open) {
        // The element being read when it stopped may not be in the array yet.
        const last = arr.length - 1;
        return last >= v.length ? stop(place(arr[last]), `${fieldPath}[${last}]`) : stop(p, fieldPath);
      }
    } else {
      if (!walk(v, fieldPath + ".", error)) return false;
      if (open) return stop(p, fieldPath);
    }
    const value = container === "array" ? `[${v.length}]` : `{${typeOf(v).name}}`;
    lines[at] = `${fieldPath} ${offsetText(p)} ${sizeText(p, false)} ${value}`;
    return true;
  }
  if (open) return stop(p, fieldPath);
  const text = scalar(v, field, d);
  if (!p) {
    lines.push(`${fieldPath} - - ${text}`);
    return true;
  }
  lines.push(`${fieldPath} ${offsetText(p)} ${sizeText(p, p.bits)} ${text}`);
  return true;
}

// The fields of one struct; false once the parse is found stopped in it.
function walk(obj, prefix, error) {
  const info = typeOf(obj);
  const spec = info.spec;
  const debug = obj._debug || {};
  const seq = (spec.seq || []).filter((f) => f.id !== undefined);
  // After a stop, the fields past the last one begun were never reached;
  // one before it with no entry is one whose `if` did not hold.
  let reached = seq.length;
  if (error) {
    reached = 0;
    seq.forEach((f, i) => { if (debug[snakeToLowerCamel(f.id)] !== undefined) reached = i + 1; });
  }
  for (const field of seq.slice(0, reached)) {
    const js = snakeToLowerCamel(field.id);
    const d = debug[js];
    if (d === undefined) {
      lines.push(`${prefix}${field.id} - - null`);
      continue;
    }
    // Only the field the parse stopped in is cut short; one that ended
    // before it is whole, its instances with it.
    const cut = d.start !== undefined && d.end === undefined;
    if (!emit(prefix + field.id, obj[js], d, field, cut ? error : null)) return false;
  }
  if (error) return true;
  for (const id of Object.keys(spec.instances || {})) {
    const js = snakeToLowerCamel(id);
    let v, thrown = null;
    try {
      v = obj[js];
    } catch (e) {
      thrown = e;
    }
    const d = debug["_m_" + js];
    if (thrown) {
      // What of it was read (a struct or an array begun), then where it
      // stopped; for a value, the instance of this struct it was reading.
      if (d && d.start !== undefined) {
        if (!emit(prefix + id, obj["_m_" + js], d, spec.instances[id], thrown)) return false;
      } else {
        const open = Object.keys(debug).find((k) => k.startsWith("_m_") && debug[k].start !== undefined &&
                                                     debug[k].end === undefined);
        if (open) {
          const other = lowerCamelToSnake(open.slice(3));
          if (!emit(prefix + other, obj[open], debug[open], spec.instances[other] || {}, thrown)) return false;
        }
      }
      failure = {offset: offsetText(place(d)), path: prefix + id, reason: reasonOf(thrown)};
      return false;
    }
    const field = spec.instances[id];
    if (field.value !== undefined && Array.isArray(v)) {
      lines.push(`${prefix}${id} - - [${v.length}]`);
      v.forEach((x, i) => lines.push(`${prefix}${id}[${i}] - - ${scalar(x, field, d && d.arr ? d.arr[i] : d) || "{}"}`));
      continue;
    }
    if (!emit(prefix + id, v, field.value !== undefined ? d || {} : d, field, null)) return false;
  }
  return true;
}

async function main() {
  const {spec, files} = await compile();
  if (checkOnly) process.exit(0);
  let modulesOut;
  try {
    modulesOut = loadModules(files);
  } catch (e) {
    fail(2, templatePath + ": the compiled parser does not load: " + e.message);
  }
  const rootName = snakeToUpperCamel(spec.meta.id);
  const rootFile = rootName + ".js";
  const rootClass = modulesOut[rootFile] && modulesOut[rootFile][rootName];
  if (!rootClass) fail(2, templatePath + ": no class " + rootName + " in the compiled parser");
  mapTypes(rootClass, spec.meta.id, spec);
  for (const exported of Object.values(modulesOut)) Object.assign(classes, exported);
  await mapImports(spec, path.dirname(templatePath), modulesOut, new Set([spec.meta.id]));

  const data = fs.readFileSync(args[1]);
  fileBuffer = new ArrayBuffer(data.length);
  new Uint8Array(fileBuffer).set(data);
  const root = new rootClass(new KaitaiStream(fileBuffer), null, null);
  let error = null;
  try {
    root._read();
  } catch (e) {
    error = e;
  }
  walk(root, "", error);
  if (error && !failure) failure = {offset: "-", path: spec.meta.id, reason: reasonOf(error)};
  for (const l of lines) process.stdout.write(l + "\n");
  if (failure) {
    process.stdout.write(`! ${failure.offset} - !error ${failure.reason} (in ${failure.path})\n`);
    process.exit(4);
  }
}

// Each imported template's types, by the class the compiler made of it.
async function mapImports(spec, dir, modulesOut, seen) {
  const imports = (spec.meta && spec.meta.imports) || [];
  for (const name of imports) {
    let sub;
    try {
      sub = await importer.importYaml(name, name.startsWith("/") ? "abs" : "rel");
    } catch (e) {
      continue;
    }
    if (!sub || !sub.meta || seen.has(sub.meta.id)) continue;
    seen.add(sub.meta.id);
    const cls = snakeToUpperCamel(sub.meta.id);
    const mod = modulesOut[cls + ".js"];
    if (mod && mod[cls]) mapTypes(mod[cls], sub.meta.id, sub);
    await mapImports(sub, dir, modulesOut, seen);
  }
}

main().catch((e) => fail(2, "ksc_fields.js: " + (e && e.stack ? e.stack : e)));
