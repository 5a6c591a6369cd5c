// The explorer's pictures, drawn off the page's thread by the explorer's own
// module: a pane's picture for a plan, or the renderer's picture of the Julia
// pane for a download, which the browser encodes as PNG here (an
// OffscreenCanvas), so the page's thread only hands the file on.
"use strict";
importScripts("explore.js");

var module = null;
var waiting = [];
var jobAt = 0;

ExploreModule().then(function (loaded) {
  module = loaded;
  jobAt = module._malloc(32 * 8);
  waiting.forEach(function (message) { run(message[0], message[1]); });
  waiting = [];
});

onmessage = function (event) {
  if (module) run(event.data, event.ports);
  else waiting.push([event.data, event.ports]);
};

function info() {
  var at = module._ExplorePictureInfo() >> 3;
  return module.HEAPF64.slice(at, at + 8);
}

function run(job, ports) {
  if (job.kind === "memory") {
    ports[0].postMessage(module.HEAPU8.length);
    return;
  }
  if (job.kind === "save") {
    save(job);
    return;
  }
  module.HEAPF64.set(job.numbers, jobAt >> 3);
  var look = module.allocateUTF8(job.look);
  var at = job.kind === "julia" ? module._ExploreDrawJulia(jobAt, look)
                                : module._ExploreDrawLocus(jobAt, look);
  module._free(look);
  var about = info();
  var width = about[0], height = about[1];
  var rgba = module.HEAPU8.slice(at, at + width * height * 4);
  postMessage({ kind: job.kind, id: job.id, width: width, height: height, ms: about[2],
                fast: about[3] === 1, tally: Array.prototype.slice.call(about, 4, 8),
                rgba: rgba.buffer }, [rgba.buffer]);
}

function save(job) {
  var text = module.cwrap("ExploreSavePicture", "number",
                          ["string", "number", "number", "number", "number"]);
  var at = text(job.state, job.windowWidth, job.windowHeight, job.width, job.height);
  if (at === 0) {
    postMessage({ kind: "save", id: job.id,
                  error: module.UTF8ToString(module._ExplorePictureError()) });
    return;
  }
  var about = info();
  var width = about[0], height = about[1];
  var pixels = new ImageData(new Uint8ClampedArray(module.HEAPU8.slice(at, at + width * height * 4).buffer),
                             width, height);
  var canvas = new OffscreenCanvas(width, height);
  canvas.getContext("2d").putImageData(pixels, 0, 0);
  canvas.convertToBlob({ type: "image/png" }).then(function (blob) {
    postMessage({ kind: "save", id: job.id, blob: blob, width: width, height: height });
  }, function (error) {
    postMessage({ kind: "save", id: job.id, error: "the browser could not encode it: " + error });
  });
}
