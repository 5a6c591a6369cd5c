// The page around the program: it turns the address into the program's command
// line, shows what the program writes and the c it draws, offers to run again
// when the program has ended, and draws the picker beside the screen.
//
// The address is the command line: program.html?0.25&0.5 runs the program with
// the two arguments 0.25 and 0.5 (each decoded as a URI component, so a space
// is %20). Any other count of arguments, none included, lets it choose c.
// program.html?0.25&0.5#seed=7 repeats the random choices of seed 7, for
// reproducing a picture; the program's command line is the same with or
// without it, and running again from the page keeps it, except for a new c
// chosen by the program.
"use strict";

var page = (function () {
  var element = function (id) { return document.getElementById(id); };
  var query = location.search.slice(1);
  // A NUL (%00) would end the argument's C string there, and the rest would go
  // unread; in its place goes a character no number has, so the program stops
  // reading at the NUL's position and says so, as for any other.
  var args = query === "" ? [] : query.split("&").map(function (part) {
    var text;
    try { text = decodeURIComponent(part); } catch (e) { text = part; }
    return text.replace(/\0/g, "\uFFFD");
  });
  var seedMatch = /(?:^#|&)seed=(\d{1,15})(?:&|$)/.exec(location.hash);
  var chosenRe = null;
  var chosenIm = null;
  var noSoundSaid = false;
  var captionShown = false;

  var page = {
    args: args,
    seed: seedMatch ? Number(seedMatch[1]) : -1,
    ended: false,
    state: "loading",  // then "drawing", "waiting" for the final key, "ended"
    frameMs: 16,
    firstFrameMs: null,
    exitStatus: null,
  };

  // The address that runs the program with re and im, keeping a fixed seed.
  function addressOf(re, im) {
    return "?" + encodeURIComponent(re) + "&" + encodeURIComponent(im) + location.hash;
  }

  // Runs the program anew at address. An address that differs from this page's
  // in its fragment alone, or not at all, would only scroll the page, so the
  // page is loaded again at it.
  function go(address) {
    var target = new URL(address, location.href);
    var bare = new URL(target.href);
    bare.hash = "";
    var here = new URL(location.href);
    here.hash = "";
    if (target.hash !== "" && bare.href === here.href) {
      history.replaceState(null, "", target.href);
      location.reload();
    } else {
      location.assign(target.href);
    }
  }

  page.caption = function (text) {
    document.title = "cgajulia: " + text;
    var match = /^c = (\S+) ([+-]) (\S+)i$/.exec(text);
    element("c").textContent = match ? text.slice(4) : text;
    if (match) {
      chosenRe = match[1];
      chosenIm = (match[2] === "-" ? "-" : "") + match[3];
      picker.mark(Number(chosenRe), Number(chosenIm));
    }
    captionShown = true;
    page.state = "drawing";
    element("status").textContent = "Drawing. Any key, or a tap on the picture, stops it.";
  };

  page.waiting = function () {
    page.state = "waiting";
    element("status").textContent = "Drawn. Any key, or a tap on the picture, ends the program.";
  };

  page.noSound = function () {
    if (noSoundSaid) return;
    noSoundSaid = true;
    var note = element("note");
    note.textContent = "The tone was not played: this browser allows sound only after a key " +
      "or a tap on the page.";
    note.hidden = false;
  };

  page.onFrame = function () {
    if (page.firstFrameMs !== null || page.firstFrameAsked) return;
    page.firstFrameAsked = true;
    requestAnimationFrame(function () {
      page.firstFrameMs = performance.now();
      picker.start();
    });
  };

  function write(text) {
    element("output").textContent += text + "\n";
  }

  function ended(status) {
    page.ended = true;
    page.state = "ended";
    page.exitStatus = status;
    element("note").hidden = true;  // about a tone that no longer matters
    var output = element("output").textContent;
    // Given two arguments the program either draws their c or writes where
    // reading one of them stopped.
    var unread = !captionShown && args.length === 2 && status === 0 && /^\d+\n$/.test(output);
    if (unread) {
      element("c").textContent = "not drawn: a number could not be read";
      element("meaning").textContent = "\u2014 the position of the character where reading " +
        "stopped, in the first of the two numbers (Re, then Im) that could not be read.";
      element("meaning").hidden = false;
    }
    element("status").textContent = unread ? "The program has ended: it could not read c."
                                           : "The program has ended.";
    var same = element("same");
    if (chosenRe !== null) {
      same.href = addressOf(chosenRe, chosenIm);
      same.hidden = false;
      element("re").value = chosenRe;
      element("im").value = chosenIm;
    } else {
      same.hidden = true;
      // What was typed, to be put right.
      if (args.length === 2) {
        element("re").value = args[0];
        element("im").value = args[1];
      }
    }
    element("new").href = "?";
    element("again").hidden = false;
    // The picker keeps or takes the focus, so that the arrow keys move its
    // cursor now that the program no longer takes them; Tab reaches the links.
    element("picker").focus();
  }

  ["same", "new"].forEach(function (id) {
    element(id).addEventListener("click", function (event) {
      // A new tab or window loads the address anew by itself.
      if (event.button !== 0 || event.ctrlKey || event.shiftKey || event.altKey ||
          event.metaKey) {
        return;
      }
      event.preventDefault();
      go(event.currentTarget.href);
    });
  });

  // Keys and taps from before the program has opened its display, which it
  // takes over then.
  var early = [];
  function earlyKey(event) {
    var target = event.target;
    if (target && (target.tagName === "INPUT" || target.tagName === "BUTTON")) return;
    early.push({ key: event.key, ctrlKey: event.ctrlKey, altKey: event.altKey,
                 metaKey: event.metaKey });
  }
  function earlyTap(event) {
    event.preventDefault();
    early.push({ tap: true });
  }
  document.addEventListener("keydown", earlyKey);
  element("screen-box").addEventListener("pointerdown", earlyTap);
  page.stopEarlyInput = function () {
    document.removeEventListener("keydown", earlyKey);
    element("screen-box").removeEventListener("pointerdown", earlyTap);
    return early;
  };

  element("typed").addEventListener("submit", function (event) {
    event.preventDefault();
    go(addressOf(element("re").value, element("im").value));
  });

  // Measures the display's frame interval, which the program draws at.
  (function measure() {
    var times = [];
    function tick(t) {
      times.push(t);
      if (times.length < 12) { requestAnimationFrame(tick); return; }
      var gaps = [];
      for (var i = 2; i < times.length; ++i) gaps.push(times[i] - times[i - 1]);
      gaps.sort(function (a, b) { return a - b; });
      page.frameMs = gaps[gaps.length >> 1];
    }
    requestAnimationFrame(tick);
  })();

  // --- The picker -----------------------------------------------------------

  var picker = (function () {
    var canvas = element("picker");
    var context = canvas.getContext("2d");
    var area = { reLeft: -0.85, imTop: 1.25, step: 0.01, width: canvas.width,
                 height: canvas.height };
    var locus = context.createImageData(area.width, area.height);
    var cursor = null;
    var rowsDone = 0;

    function cAt(x, y) {
      var re = area.reLeft + (x + 0.5) * area.step;
      var im = area.imTop - (y + 0.5) * area.step;
      return [Number(re.toFixed(3)), Number(im.toFixed(3))];
    }

    function paint() {
      context.putImageData(locus, 0, 0);
      if (!cursor) return;
      context.strokeStyle = "#f60";
      context.beginPath();
      context.moveTo(cursor.x + 0.5, cursor.y - 6);
      context.lineTo(cursor.x + 0.5, cursor.y + 7);
      context.moveTo(cursor.x - 6, cursor.y + 0.5);
      context.lineTo(cursor.x + 7, cursor.y + 0.5);
      context.stroke();
    }

    function show(x, y) {
      var c = cAt(x, y);
      element("picker-c").textContent = "c = " + c[0] + (c[1] < 0 ? " - " : " + ") +
        Math.abs(c[1]) + "i: Enter or a click draws it.";
    }

    function run(x, y) {
      var c = cAt(x, y);
      go(addressOf(String(c[0]), String(c[1])));
    }

    function pointAt(event) {
      var box = canvas.getBoundingClientRect();
      return {
        x: Math.min(area.width - 1, Math.max(0, Math.floor((event.clientX - box.left) *
          area.width / box.width))),
        y: Math.min(area.height - 1, Math.max(0, Math.floor((event.clientY - box.top) *
          area.height / box.height))),
      };
    }

    canvas.addEventListener("click", function (event) {
      var p = pointAt(event);
      run(p.x, p.y);
    });
    canvas.addEventListener("pointermove", function (event) {
      var p = pointAt(event);
      show(p.x, p.y);
    });
    canvas.addEventListener("keydown", function (event) {
      if (!page.ended) return;  // the program takes every key while it runs
      var step = event.shiftKey ? 10 : 1;
      var moves = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step],
                    ArrowDown: [0, step] };
      if (!cursor) cursor = { x: area.width >> 1, y: area.height >> 1 };
      if (event.key in moves) {
        cursor.x = Math.min(area.width - 1, Math.max(0, cursor.x + moves[event.key][0]));
        cursor.y = Math.min(area.height - 1, Math.max(0, cursor.y + moves[event.key][1]));
        show(cursor.x, cursor.y);
        paint();
        event.preventDefault();
      } else if (event.key === "Enter") {
        run(cursor.x, cursor.y);
        event.preventDefault();
      }
    });

    var worker = null;
    function start() {
      if (worker) return;
      worker = new Worker("locus_worker.js");
    function take(event) {
      var y = event.data.y;
      var row = event.data.row;
      var pixels = locus.data;
      for (var x = 0; x < area.width; ++x) {
        var at = 4 * (y * area.width + x);
        var level = row[x] ? 255 : 0;
        pixels[at] = pixels[at + 1] = pixels[at + 2] = level;
        pixels[at + 3] = 255;
      }
      ++rowsDone;
      if (rowsDone % 10 === 0 || rowsDone === area.height) paint();
      if (rowsDone === area.height) page.pickerReady = true;
    }
      worker.postMessage(area);
      worker.onmessage = take;
    }

    return {
      area: area,
      // Starts drawing the locus, once; the program's first frame comes first.
      start: start,
      // Whether the locus map holds c at picker pixel (x, y), under any cursor.
      bounded: function (x, y) { return locus.data[4 * (y * area.width + x)] > 127; },
      // Puts the cursor on c, where the picker shows it.
      mark: function (re, im) {
        var x = Math.round((re - area.reLeft) / area.step - 0.5);
        var y = Math.round((area.imTop - im) / area.step - 0.5);
        if (x >= 0 && x < area.width && y >= 0 && y < area.height) {
          cursor = { x: x, y: y };
          paint();
        }
      },
    };
  })();
  page.picker = picker.area;
  page.pickerBounded = picker.bounded;

  // --- The program ----------------------------------------------------------

  window.Module = {
    page: page,
    arguments: args,
    print: write,
    printErr: write,
    onExit: function (status) {
      picker.start();  // an unreadable argument ends the program before any frame
      ended(status);
    },
    onAbort: function (what) {
      page.ended = true;
      page.state = "ended";
      element("status").textContent = "The program stopped: " + what;
    },
  };
  // The program's script comes next in the page; a page opened as a file
  // cannot fetch its module.
  window.addEventListener("error", function (event) {
    var target = event.target;
    if (target && target.tagName === "SCRIPT" && /cgajulia\.js$/.test(target.src)) {
      element("status").textContent = "cgajulia.js could not be loaded. Serve this folder " +
        "over HTTP (make serve-web) rather than opening the file directly.";
    }
  }, true);
  return page;
})();
