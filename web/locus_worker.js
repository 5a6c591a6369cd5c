// The picker's locus, worked out off the page's thread: each request names the
// area and the size, and every row goes back to the page as soon as it is done.
"use strict";
var pending = [];
var ready = false;
var Module = {
  onRuntimeInitialized: function () {
    ready = true;
    pending.forEach(draw);
    pending = [];
  },
};
importScripts("locus.js");

function draw(area) {
  for (var y = 0; y < area.height; ++y) {
    var im = area.imTop - (y + 0.5) * area.step;
    var at = Module._LocusRow(area.reLeft + 0.5 * area.step, im, area.step, area.width);
    postMessage({ y: y, row: HEAPU8.slice(at, at + area.width) });
  }
}

onmessage = function (event) {
  if (ready) draw(event.data);
  else pending.push(event.data);
};
