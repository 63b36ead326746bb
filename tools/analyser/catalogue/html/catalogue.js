// The catalogue page's table: sorting by any column, filtering by name and verdict, pages of
// a hundred rows (a catalogue of thousands stays quick: only one page is ever in the
// document), each file's inline chart and, on request, its detail with the band curves.
// Everything it needs is in the page; it loads nothing.
(function () {
  "use strict";

  var table = document.getElementById("archivos");

  if (!table || !table.tBodies.length) {
    return;
  }

  var body = table.tBodies[0];
  var rows = Array.prototype.slice.call(body.rows);
  var total = rows.length;
  var pageSize = 100;
  var columnCount = 0;

  Array.prototype.forEach.call(table.tHead.rows[0].cells, function (cell) {
    columnCount += cell.colSpan;
  });

  var alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  var bandNames = ["30Hz", "50Hz", "70Hz", "90Hz"];
  var colours = {
    lane: "#0e1011", text: "#f2f2f2", dim: "#a6abb0", green: "#2ecc71",
    red: "#e74c3c", quiet: "#5dade2", meter: "#4a90c8"
  };

  var search = document.getElementById("buscar");
  var verdictChoice = document.getElementById("veredicto");
  var bandChoice = document.getElementById("banda");
  var status = document.getElementById("estado");
  var pageText = document.getElementById("pagina");
  var previous = document.getElementById("anterior");
  var next = document.getElementById("siguiente");

  // Accents and case do not matter when looking for a name.
  function fold(text) {
    return text.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
  }

  function nameOf(row) {
    var name = row.cells[0].querySelector(".f");
    return name ? name.textContent : "";
  }

  var searchKeys = rows.map(function (row) { return fold(nameOf(row)); });
  var state = { key: 0, direction: 1, page: 0, query: "", verdict: "", band: "" };
  var expanded = {};
  var details = {};
  var columnValues = {};
  var order = null;

  // Numbers as the rest of the reports write them: a value that rounds to zero has no sign.
  function fixed(value, decimals, plus) {
    if (value === null || value === undefined || !isFinite(value)) {
      return "–";
    }

    var text = value.toFixed(decimals);

    if (Number(text) === 0) {
      return (0).toFixed(decimals);
    }

    return (plus && value > 0 ? "+" : "") + text;
  }

  function clock(seconds) {
    var whole = Math.round(seconds);
    var h = Math.floor(whole / 3600);
    var m = Math.floor(whole / 60) % 60;
    var s = whole % 60;
    var mm = h > 0 && m < 10 ? "0" + m : String(m);
    return (h > 0 ? h + ":" : "") + mm + ":" + (s < 10 ? "0" : "") + s;
  }

  function valuesFor(key) {
    if (!columnValues[key]) {
      var values = new Float64Array(total);

      rows.forEach(function (row, i) {
        var cell = row.cells[key];
        var text = cell && cell.getAttribute("data-v");
        values[i] = text === null || text === undefined || text === "" ? NaN : Number(text);
      });

      columnValues[key] = values;
    }

    return columnValues[key];
  }

  // The rows in the chosen order. The page comes ordered by name; other columns sort by
  // their exact values, files without a value last in either direction, ties by name.
  function sorted() {
    if (order) {
      return order;
    }

    order = rows.map(function (row, i) { return i; });

    if (state.key === 0) {
      if (state.direction < 0) {
        order.reverse();
      }

      return order;
    }

    var values = valuesFor(state.key);
    var direction = state.direction;

    order.sort(function (a, b) {
      var x = values[a];
      var y = values[b];
      var xMissing = x !== x;
      var yMissing = y !== y;

      if (xMissing || yMissing) {
        return xMissing === yMissing ? a - b : (xMissing ? 1 : -1);
      }

      return (x - y) * direction || a - b;
    });

    return order;
  }

  function matches(i) {
    if (state.query && searchKeys[i].indexOf(state.query) < 0) {
      return false;
    }

    if (!state.verdict) {
      return true;
    }

    var codes = rows[i].getAttribute("data-s") || "";

    if (state.verdict === "error") {
      return codes === "eeee";
    }

    if (codes === "eeee") {
      return false;
    }

    var chosen = state.band === "" ? codes.split("") : [codes.charAt(Number(state.band))];
    var has = function (code) { return chosen.indexOf(code) >= 0; };

    switch (state.verdict) {
      case "pasan": return chosen.every(function (c) { return c === "w"; });
      case "fuera": return has("l") || has("q");
      case "fuerte": return has("l");
      case "debil": return has("q");
      case "sindatos": return has("n");
      default: return true;
    }
  }

  function visibleRows() {
    return sorted().filter(matches);
  }

  function render() {
    var visible = visibleRows();
    var pages = Math.max(1, Math.ceil(visible.length / pageSize));
    state.page = Math.max(0, Math.min(state.page, pages - 1));
    var first = state.page * pageSize;
    var shown = visible.slice(first, first + pageSize);
    var fragment = document.createDocumentFragment();

    shown.forEach(function (i) {
      fragment.appendChild(rows[i]);

      if (expanded[i]) {
        fragment.appendChild(detailRow(i));
      }
    });

    body.replaceChildren(fragment);
    shown.forEach(drawThumbnail);

    var filtered = visible.length !== total;
    status.textContent = (visible.length === 0 ? "Ningún archivo"
      : (visible.length > pageSize ? "Archivos " + (first + 1) + "–" + (first + shown.length) + " de " + visible.length
        : visible.length + (visible.length === 1 ? " archivo" : " archivos")))
      + (filtered ? " (de " + total + ")" : "");
    pageText.textContent = "Página " + (state.page + 1) + " de " + pages;
    previous.disabled = state.page === 0;
    next.disabled = state.page >= pages - 1;
  }

  // Sorting: a header's button sorts by its column, a second press reverses it.
  Array.prototype.forEach.call(table.tHead.querySelectorAll("th[data-k] button"), function (button) {
    button.addEventListener("click", function () {
      var header = button.parentNode;
      var key = Number(header.getAttribute("data-k"));
      state.direction = key === state.key ? -state.direction : 1;
      state.key = key;
      state.page = 0;
      order = null;

      Array.prototype.forEach.call(table.tHead.querySelectorAll("th[data-k]"), function (th) {
        th.removeAttribute("aria-sort");
      });

      header.setAttribute("aria-sort", state.direction > 0 ? "ascending" : "descending");
      render();
    });
  });

  function applyFilters() {
    state.query = fold(search.value.trim());
    state.verdict = verdictChoice.value;
    state.band = bandChoice.value;
    state.page = 0;
    render();
  }

  var typing = 0;
  search.addEventListener("input", function () {
    clearTimeout(typing);
    typing = setTimeout(applyFilters, 120);
  });
  verdictChoice.addEventListener("change", applyFilters);
  bandChoice.addEventListener("change", applyFilters);

  document.getElementById("limpiar").addEventListener("click", function () {
    search.value = "";
    verdictChoice.value = "";
    bandChoice.value = "";
    applyFilters();
  });

  previous.addEventListener("click", function () { state.page -= 1; render(); });
  next.addEventListener("click", function () { state.page += 1; render(); });

  // The curves: 64 stretches at most, per band and for the input, each stretch's lowest and
  // highest value in steps of 0.5 dB from the lane's bottom.
  function curvesOf(i) {
    var cell = rows[i].querySelector("td.c");
    var text = cell && cell.getAttribute("data-c");

    if (!text) {
      return null;
    }

    var parts = text.split(" ");
    var decode = function (part, lowest) {
      return Array.prototype.map.call(part, function (c) { return lowest + alphabet.indexOf(c) / 2; });
    };
    var curves = { bands: [], input: { min: decode(parts[8], -30), max: decode(parts[9], -30) } };

    for (var b = 0; b < 4; b++) {
      curves.bands.push({ min: decode(parts[2 * b], -18), max: decode(parts[2 * b + 1], -18) });
    }

    return curves;
  }

  function detailData(i) {
    try {
      return JSON.parse(rows[i].getAttribute("data-d"));
    } catch (e) {
      return null;
    }
  }

  function secondsOf(i) {
    var cell = rows[i].cells[1];
    var text = cell && cell.getAttribute("data-v");
    return text ? Number(text) : 0;
  }

  function canvasFor(parent, width, height, label) {
    var canvas = document.createElement("canvas");
    var ratio = window.devicePixelRatio || 1;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    canvas.style.width = width + "px";
    canvas.style.height = height + "px";
    canvas.setAttribute("role", "img");
    canvas.setAttribute("aria-label", label);
    parent.appendChild(canvas);
    var context = canvas.getContext("2d");
    context.scale(ratio, ratio);
    return context;
  }

  // One lane as the report picture draws it: the tolerance in green, the stretch's range in
  // white, red above the tolerance, blue below, the settling time veiled.
  function drawLane(g, x, y, width, height, series, lowest, highest, band, settleShare, tint, zone) {
    var n = series.min.length;
    var yFor = function (db) {
      var t = (Math.min(highest, Math.max(lowest, db)) - lowest) / (highest - lowest);
      return y + height - t * height;
    };

    g.fillStyle = colours.lane;
    g.fillRect(x, y, width, height);

    if (zone) {
      g.fillStyle = "rgba(46, 204, 113, 0.16)";
      g.fillRect(x, yFor(zone[1]), width, yFor(zone[0]) - yFor(zone[1]));
      g.fillStyle = "rgba(255, 255, 255, 0.45)";
      g.fillRect(x, yFor(zone[1]), width, 0.75);
      g.fillRect(x, yFor(zone[0]), width, 0.75);
    }

    if (band) {
      var top = yFor(band.above);
      var bottom = yFor(-band.below);
      g.fillStyle = "rgba(46, 204, 113, 0.16)";
      g.fillRect(x, top, width, bottom - top);
      g.fillStyle = "rgba(46, 204, 113, 0.5)";
      g.fillRect(x, top, width, 0.75);
      g.fillRect(x, bottom, width, 0.75);

      for (var p = 0; p < n; p++) {
        var x0 = x + (p * width) / n;
        var w = width / n + 0.4;

        if (series.max[p] > band.above) {
          g.fillStyle = colours.red;
          g.fillRect(x0, yFor(series.max[p]), w, top - yFor(series.max[p]));
        }

        if (series.min[p] < -band.below) {
          g.fillStyle = "rgba(93, 173, 226, 0.75)";
          g.fillRect(x0, bottom, w, yFor(series.min[p]) - bottom);
        }
      }
    }

    g.beginPath();

    for (var q = 0; q < n; q++) {
      g.lineTo(x + ((q + 0.5) * width) / n, yFor(series.max[q]));
    }

    for (var r = n - 1; r >= 0; r--) {
      g.lineTo(x + ((r + 0.5) * width) / n, yFor(series.min[r]));
    }

    g.closePath();
    g.fillStyle = tint || "rgba(242, 242, 242, 0.85)";
    g.strokeStyle = tint || "rgba(242, 242, 242, 0.95)";
    g.lineWidth = 1;
    g.lineJoin = "round";
    g.fill();
    g.stroke();

    if (settleShare > 0) {
      g.fillStyle = "rgba(0, 0, 0, 0.45)";
      g.fillRect(x, y, Math.min(1, settleShare) * width, height);
    }
  }

  function bandFigures(data, b) {
    var f = data && data[6] && data[6][b];
    return f ? { settle: f[0], below: f[1], above: f[2], within: f[3], loud: f[4], quiet: f[5], p10: f[6], median: f[7],
      p90: f[8], longest: f[9], longestStart: f[10], rawDifference: f[11], matchedDifference: f[12] } : null;
  }

  function drawThumbnail(i) {
    var cell = rows[i].querySelector("td.c");

    if (!cell || cell.firstChild) {
      return;
    }

    var curves = curvesOf(i);

    if (!curves) {
      return;
    }

    var data = detailData(i);
    var seconds = secondsOf(i);
    var g = canvasFor(cell, 140, 44, "Curvas de las cuatro bandas de " + nameOf(rows[i]));

    for (var b = 0; b < 4; b++) {
      var f = bandFigures(data, b);
      var band = f && f.below !== null ? { below: f.below, above: f.above } : null;
      drawLane(g, 0, b * 11, 140, 10, curves.bands[b], -18, 12, band, f && seconds > 0 ? f.settle / seconds : 0);
    }
  }

  function drawDetailChart(parent, i) {
    var curves = curvesOf(i);

    if (!curves) {
      return;
    }

    var data = detailData(i);
    var seconds = secondsOf(i);
    var width = Math.max(420, Math.min(760, table.clientWidth - 420));
    var left = 58;
    var right = 34;
    var laneHeight = 52;
    var gap = 8;
    var inputHeight = 40;
    var height = 4 * (laneHeight + gap) + inputHeight + 26;
    var plot = width - left - right;
    var g = canvasFor(parent, width, height, "Curvas de " + nameOf(rows[i]) + ": desviación de cada banda y nivel de entrada a lo largo del archivo");

    g.fillStyle = "#17191b";
    g.fillRect(0, 0, width, height);
    g.textBaseline = "middle";

    // A few levels beside each lane, kept inside it.
    var scale = function (y, h, lowest, highest, marks) {
      g.font = "10px sans-serif";
      g.fillStyle = colours.dim;
      g.textAlign = "left";
      marks.forEach(function (db) {
        var at = y + h - ((db - lowest) / (highest - lowest)) * h;
        g.fillText((db > 0 ? "+" : "") + db, left + plot + 5, Math.max(y + 6, Math.min(y + h - 6, at)));
      });
    };

    for (var b = 0; b < 4; b++) {
      var f = bandFigures(data, b);
      var y = b * (laneHeight + gap);
      var band = f && f.below !== null ? { below: f.below, above: f.above } : null;
      drawLane(g, left, y, plot, laneHeight, curves.bands[b], -18, 12, band, f && seconds > 0 ? f.settle / seconds : 0);
      g.textAlign = "left";
      g.fillStyle = colours.text;
      g.font = "bold 15px sans-serif";
      g.fillText(bandNames[b], 4, y + 16);

      if (band) {
        g.font = "10px sans-serif";
        g.fillStyle = colours.dim;
        g.fillText(fixed(-band.below, 1, true) + "/" + fixed(band.above, 1, true), 4, y + 34);
      }

      scale(y, laneHeight, -18, 12, [6, 0, -12]);
    }

    var inputTop = 4 * (laneHeight + gap);
    // The input against the meter's target zone, -16 to -12 dB.
    drawLane(g, left, inputTop, plot, inputHeight, curves.input, -30, 0, null, 0, colours.meter, [-16, -12]);
    g.textAlign = "left";
    g.fillStyle = colours.text;
    g.font = "bold 13px sans-serif";
    g.fillText("Entrada", 4, inputTop + 14);
    scale(inputTop, inputHeight, -30, 0, [-12, -24]);

    g.font = "10px sans-serif";
    g.fillStyle = colours.dim;
    g.textAlign = "center";

    for (var t = 0; t <= 4; t++) {
      g.fillText(clock((seconds * t) / 4), left + (plot * t) / 4, inputTop + inputHeight + 14);
    }
  }

  function element(tag, className, text) {
    var e = document.createElement(tag);

    if (className) {
      e.className = className;
    }

    if (text !== undefined) {
      e.textContent = text;
    }

    return e;
  }

  function statsTable(data, name) {
    var stats = element("table", "stats");
    stats.appendChild(element("caption", "", "Estadística por banda de " + name + " tras el asentamiento"));
    var head = stats.createTHead().insertRow();
    var hasReference = data && data[4] !== null || [0, 1, 2, 3].some(function (b) {
      var f = bandFigures(data, b);
      return f && f.rawDifference !== null;
    });
    var labels = ["Banda", "Tolerancia dB", "Dentro", "Fuerte", "Débil", "P10", "Mediana", "P90", "Tramo fuera más largo"];

    if (hasReference) {
      labels.push(data[5] ? "Ref. a igual sonoridad" : "Ref.");
    }

    labels.forEach(function (label) {
      var th = element("th", "", label);
      th.scope = "col";
      head.appendChild(th);
    });

    var tbody = stats.createTBody();

    for (var b = 0; b < 4; b++) {
      var f = bandFigures(data, b);
      var row = tbody.insertRow();
      var th = element("th", "", bandNames[b]);
      th.scope = "row";
      row.appendChild(th);

      if (!f) {
        continue;
      }

      var percent = function (v) { return v === null ? "–" : fixed(v, 1) + " %"; };
      var cells = [fixed(-f.below, 1, true) + " a " + fixed(f.above, 1, true), percent(f.within), percent(f.loud), percent(f.quiet),
        fixed(f.p10, 1, true), fixed(f.median, 1, true), fixed(f.p90, 1, true),
        f.longest > 0 ? fixed(f.longest, 2) + " s desde " + fixed(f.longestStart, 2) + " s" : "ninguno"];

      if (hasReference) {
        cells.push(fixed(data[5] ? f.matchedDifference : f.rawDifference, 1, true));
      }

      cells.forEach(function (text) { row.insertCell().textContent = text; });
    }

    return stats;
  }

  function detailRow(i) {
    if (details[i]) {
      return details[i];
    }

    var row = element("tr", "detail");
    row.id = "d-" + rows[i].id;
    var cell = row.insertCell();
    cell.colSpan = columnCount;
    var grid = element("div", "detail-grid");
    cell.appendChild(grid);
    var data = detailData(i);
    var name = nameOf(rows[i]);
    var chart = element("div");
    grid.appendChild(chart);
    drawDetailChart(chart, i);

    var info = element("div");
    var facts = [];

    if (data) {
      facts.push(fixed(data[0], 0) + " Hz", data[1] + (data[1] === 1 ? " canal" : " canales"), clock(secondsOf(i)));

      if (data[2] !== null) {
        facts.push("rango " + fixed(data[2], 1) + " LU", "pico de muestra " + fixed(data[3], 1) + " dBFS");
      }
    }

    info.appendChild(element("p", "", facts.join(" · ")));

    if (data && data[4] !== null) {
      var lu = data[4];
      info.appendChild(element("p", "", Math.abs(lu) < 0.05 ? "Suena igual de fuerte que la referencia."
        : "Suena " + fixed(Math.abs(lu), 1) + " LU " + (lu > 0 ? "más fuerte" : "más suave") + " que la referencia"
          + (data[5] ? "; la columna Ref. compara a igual sonoridad." : ".")));
    }

    var picture = rows[i].querySelector("a.png");

    if (picture) {
      var p = element("p");
      var link = element("a", "png", "Abrir el informe PNG de " + name);
      link.href = picture.getAttribute("href");
      p.appendChild(link);
      info.appendChild(p);
    }

    info.appendChild(statsTable(data, name));
    grid.appendChild(info);
    details[i] = row;
    return row;
  }

  function setExpanded(i, open) {
    var button = rows[i].querySelector("button.f");

    if (!button) {
      return;
    }

    expanded[i] = open;
    button.setAttribute("aria-expanded", open ? "true" : "false");

    if (open) {
      button.setAttribute("aria-controls", "d-" + rows[i].id);
      rows[i].parentNode && rows[i].parentNode.insertBefore(detailRow(i), rows[i].nextSibling);
    } else if (details[i] && details[i].parentNode) {
      details[i].parentNode.removeChild(details[i]);
    }
  }

  var indexById = {};
  rows.forEach(function (row, i) {
    indexById[row.id] = i;
  });

  body.addEventListener("click", function (event) {
    var button = event.target.closest("button.f");

    if (button) {
      var i = indexById[button.closest("tr").id];
      setExpanded(i, !expanded[i]);
    }
  });

  // From the overview: a count filters the table; a file's name shows its row.
  function clearFilters() {
    search.value = "";
    verdictChoice.value = "";
    bandChoice.value = "";
    state.query = "";
    state.verdict = "";
    state.band = "";
  }

  function showRow(id) {
    var i = indexById[id];

    if (i === undefined) {
      return false;
    }

    clearFilters();
    state.page = Math.floor(visibleRows().indexOf(i) / pageSize);
    render();
    setExpanded(i, true);
    rows[i].scrollIntoView({ block: "center" });
    var focusTarget = rows[i].querySelector("button.f");

    if (focusTarget) {
      focusTarget.focus();
    }

    return true;
  }

  document.addEventListener("click", function (event) {
    var link = event.target.closest("a.to-filter, a.to-row");

    if (!link) {
      return;
    }

    event.preventDefault();

    if (link.classList.contains("to-row")) {
      showRow(link.getAttribute("href").slice(1));
      return;
    }

    clearFilters();
    verdictChoice.value = link.getAttribute("data-verdict") || "";
    bandChoice.value = link.getAttribute("data-band") || "";
    applyFilters();
    document.getElementById("h-archivos").scrollIntoView();
    verdictChoice.focus();
  });

  render();
  document.documentElement.classList.add("ready");

  if (window.performance && performance.mark) {
    performance.mark("tabla-lista");
  }

  if (location.hash.length > 1) {
    showRow(location.hash.slice(1));
  }
})();
