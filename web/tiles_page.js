// The tile page: opens a pyramid that cgajulia-render --tiles wrote, in either
// layout, and zooms it with Leaflet over a plain pixel grid (no map projection).
// tiles.html?pyramid=FOLDER/pyramid.json (the XYZ layout) or
// FOLDER/pyramid.dzi (Deep Zoom), relative to the page; FOLDER alone looks for
// either.
// Every zoom of the map is a level of the pyramid drawn at its own size; past
// the finest, the finest is enlarged.
'use strict';

const tiles = {
  state: 'opening',
  map: null,
  layer: null,
  pyramid: null
};

(function() {
const kTile = 256;
const kLevelsInATile = 8;  // 2^8 = kTile: the deep-zoom level that fits in one tile
const note = document.getElementById('note');

function fail(text) {
  note.textContent = text;
  note.hidden = false;
  tiles.state = 'failed';
}

// The index asked for (or a folder's), on this site: nothing is fetched elsewhere.
function asked() {
  let text = new URLSearchParams(location.search).get('pyramid') || 'pyramid';
  if (!/\/pyramid\.(json|dzi)$/.test(text)) text = text.replace(/\/*$/, '/');
  const url = new URL(text, location.href);
  if (url.origin !== location.origin) throw new Error('the pyramid must be on this site');
  return url.href;
}

async function readPyramid(index) {
  const base = index.replace(/[^/]*$/, '');
  if (!index.endsWith('.dzi')) {
    const json = await fetch(base + 'pyramid.json');
    if (json.ok) {
      const read = await json.json();
      return {base, layout: 'xyz', width: read.width, height: read.height, maxZoom: read.maxZoom};
    }
  }
  const dzi = await fetch(base + 'pyramid.dzi');
  if (!dzi.ok) throw new Error('no pyramid.json or pyramid.dzi in ' + base);
  const image =
      new DOMParser().parseFromString(await dzi.text(), 'application/xml').documentElement;
  const size = image.getElementsByTagName('Size')[0];
  if (image.getAttribute('TileSize') !== String(kTile) || image.getAttribute('Overlap') !== '0' ||
      !size) {
    throw new Error('the pyramid\'s tiles must be 256 pixels with no overlap');
  }
  const width = Number(size.getAttribute('Width')), height = Number(size.getAttribute('Height'));
  const top = Math.ceil(Math.log2(Math.max(width, height)));
  const first = Math.min(top, kLevelsInATile);
  return {base, layout: 'dzi', width, height, maxZoom: top - first, firstLevel: first};
}

// Deep zoom's tiles at the grid's places, each at its own size.
const DeepZoomLayer = L.GridLayer.extend({
  createTile(coords, done) {
    const tile = document.createElement('div');
    tile.className = 'dzi-tile';
    const img = document.createElement('img');
    img.alt = '';
    img.onload = () => done(null, tile);
    img.onerror = () => done(new Error('no tile ' + img.src), tile);
    const level = coords.z + this.options.firstLevel;
    img.src = `${this.options.base}pyramid_files/${level}/${coords.x}_${coords.y}.png`;
    tile.appendChild(img);
    return tile;
  },
});

async function open() {
  const p = await readPyramid(asked());
  const base = p.base;
  tiles.pyramid = p;
  // At zoom z a map unit is 2^z pixels: the finest level spans width / 2^maxZoom units.
  const scale = 2 ** p.maxZoom;
  const bounds = L.latLngBounds([-p.height / scale, 0], [0, p.width / scale]);
  const map = L.map('map', {
    crs: L.CRS.Simple,
    minZoom: 0,
    maxZoom: p.maxZoom + 3,
    zoomSnap: 1,
    attributionControl: false,
    // A tile shows at once, as drawn, not faded in over what was there.
    fadeAnimation: false,
  });
  const common = {
    minZoom: 0,
    maxZoom: p.maxZoom + 3,
    maxNativeZoom: p.maxZoom,
    tileSize: kTile,
    noWrap: true,
    bounds
  };
  const layer = p.layout === 'xyz' ? L.tileLayer(base + '{z}/{x}/{y}.png', common) :
                                     new DeepZoomLayer({...common, base, firstLevel: p.firstLevel});
  layer.on('load', () => {
    tiles.state = 'ready';
  });
  layer.on('loading', () => {
    tiles.state = 'loading';
  });
  layer.on('tileerror', (e) => fail('a tile could not be loaded: ' + e.tile.src));
  layer.addTo(map);
  map.fitBounds(bounds);
  tiles.map = map;
  tiles.layer = layer;
}

open().catch((error) => fail(String(error.message || error)));
})();
