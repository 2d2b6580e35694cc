// Where the picture, the panel (messages and tools), the on-screen pad and
// the open pickers go. Nothing lies over the picture: the pad of touch
// screens goes beside the picture or below it, the open pickers in the pad's
// stead beside or below it, the panel into a side bar wide enough for it or
// a bar above the picture, and where room must be made the picture shrinks
// by whole steps. The picture is a box of 4 x 3 device pixels' steps placed on
// whole device pixels, so that the browser shows the canvas's pixels as they
// are. Where keeping the panel or the pad would leave too small a picture,
// they hide.
var glowLayout = (function () {
  'use strict';
  var kMargin = 6;                      // CSS px around and between the parts
  var kNarrowestPictureWithPanel = 200;  // CSS px: below it the panel hides rather than shrink the picture more
  var kWidestSideColumn = 300;           // CSS px: the panel in a side bar
  var kSmallestSteps = 1;
  // CSS px a picker's pixel takes at most (ten a glyph or colour), with the
  // mouse and on touch screens; the open pickers shrink, down to one device
  // pixel a pixel, while the picture would be under half its size else.
  var kLargestPickerPixel = 2, kLargestTouchPickerPixel = 3;

  var canvas = document.getElementById('screen');
  var pictureArea = document.getElementById('picture-area');
  var panel = document.getElementById('panel');
  var pads = [document.getElementById('pad-left'), document.getElementById('pad-right')];
  var messages = document.getElementById('messages');
  var toolButtons = document.querySelectorAll('#tools button');
  var messageBoxes = document.querySelectorAll('.message');
  // The tools that give way, in this order, where the panel would not fit
  // else.
  var givingWay = ['open-button', 'pad-button', 'words-button', 'full-screen-button'].map(function (id) {
    return document.getElementById(id);
  });
  var starting = document.getElementById('starting');
  var pickerBar = document.getElementById('picker-bar');
  // The open picker's picture and the room kept for the tallest one, in its
  // own pixels; none while the pickers are closed.
  var pickerPicture = null;
  var safeArea = document.createElement('div');
  safeArea.setAttribute('aria-hidden', 'true');
  safeArea.style.cssText = 'position: fixed; visibility: hidden; pointer-events: none; padding: ' +
      'env(safe-area-inset-top, 0px) env(safe-area-inset-right, 0px) env(safe-area-inset-bottom, 0px) ' +
      'env(safe-area-inset-left, 0px)';
  document.body.appendChild(safeArea);

  var current = null;

  // The viewport in CSS px without the display's notches and rounded corners.
  function usableBox() {
    var style = getComputedStyle(safeArea);
    var root = document.documentElement;
    return {
      left: parseFloat(style.paddingLeft) || 0,
      top: parseFloat(style.paddingTop) || 0,
      right: root.clientWidth - (parseFloat(style.paddingRight) || 0),
      bottom: root.clientHeight - (parseFloat(style.paddingBottom) || 0),
    };
  }

  // The largest picture of 4 x 3 device pixels' steps inside `area` (CSS
  // px), centred there on whole device pixels.
  function fitPicture(area, ratio) {
    var left = Math.ceil(area.left * ratio - 1e-6), top = Math.ceil(area.top * ratio - 1e-6);
    var right = Math.floor(area.right * ratio + 1e-6), bottom = Math.floor(area.bottom * ratio + 1e-6);
    var steps = Math.max(0, Math.floor(Math.min((right - left) / 4, (bottom - top) / 3)));
    var width = steps * 4, height = steps * 3;
    return {
      steps: steps,
      x: left + Math.max(0, Math.floor((right - left - width) / 2)),
      y: top + Math.max(0, Math.floor((bottom - top - height) / 2)),
      width: width,
      height: height,
      area: area,
    };
  }

  function cssBox(picture, ratio) {
    return { left: picture.x / ratio, top: picture.y / ratio, right: (picture.x + picture.width) / ratio,
             bottom: (picture.y + picture.height) / ratio };
  }

  function shrunk(box, left, top, right, bottom) {
    return { left: box.left + left, top: box.top + top, right: box.right - right, bottom: box.bottom - bottom };
  }

  // The panel's height at a width, as a row (a bar) or as a column.
  function panelHeight(width, inColumn) {
    panel.classList.toggle('in-column', inColumn);
    panel.style.width = width + 'px';
    return panel.offsetHeight;
  }

  // The narrowest column the panel fits in: its widest button.
  function panelColumnWidth() {
    panel.classList.add('in-column');
    panel.style.width = 'min-content';
    return panel.offsetWidth;
  }

  // Where the panel goes in `area` and the picture that leaves: in the side
  // bar right of the picture where one is wide enough (the picture centred,
  // or moved left to make room), or in one of the `spare` boxes beside the
  // area that it fits, or in a bar above the picture, whichever leaves the
  // largest picture; else nowhere.
  function placePanel(area, ratio, spare) {
    var choices = [];
    var column = panelColumnWidth();
    var alone = fitPicture(area, ratio);
    for (var s = 0; spare && s < spare.length; s++) {
      var box = spare[s];
      if (box.right - box.left < column) continue;
      if (panelHeight(box.right - box.left, true) > box.bottom - box.top) continue;
      choices.push({ picture: alone, panel: { left: box.left, top: box.top, width: box.right - box.left,
                                              inColumn: true } });
    }
    var side = column + 2 * kMargin;
    var besides = [fitPicture(shrunk(area, side, 0, side, 0), ratio), fitPicture(shrunk(area, 0, 0, side, 0), ratio)];
    for (var b = 0; b < besides.length; b++) {
      var beside = besides[b];
      if (beside.steps < kSmallestSteps) continue;
      var right = cssBox(beside, ratio).right;
      var width = Math.min(kWidestSideColumn, area.right - right - 2 * kMargin);
      if (panelHeight(width, true) > area.bottom - area.top - 2 * kMargin) continue;
      choices.push({ picture: beside, panel: { left: right + kMargin, top: area.top + kMargin, width: width,
                                               inColumn: true } });
    }
    var barWidth = area.right - area.left - 2 * kMargin;
    if (barWidth >= column) {
      var barHeight = panelHeight(barWidth, false);
      var below = fitPicture(shrunk(area, 0, barHeight + 2 * kMargin, 0, 0), ratio);
      if (below.steps >= kSmallestSteps) {
        choices.push({ picture: below, panel: { left: area.left + kMargin, top: area.top + kMargin,
                                                width: barWidth, inColumn: false } });
      }
    }
    var best = null;
    for (var i = 0; i < choices.length; i++) {
      if (!best || choices[i].picture.steps > best.picture.steps) best = choices[i];
    }
    if (!best || (best.picture.width / ratio < kNarrowestPictureWithPanel && alone.steps > best.picture.steps)) {
      return { picture: alone, panel: null };
    }
    return best;
  }

  // The pad's hands in the bottom corners, beside the picture (left and
  // right) or below it, whichever leaves the panel a place and the larger
  // picture; none where neither fits. The room above the right hand, or
  // between the hands, may take the panel.
  function placePads(box, ratio) {
    var hand = { width: pads[0].offsetWidth, height: pads[0].offsetHeight };
    var width = box.right - box.left, height = box.bottom - box.top;
    var handsTop = box.bottom - kMargin - hand.height;
    var hands = [{ left: box.left + kMargin, top: handsTop }, { left: box.right - kMargin - hand.width, top: handsTop }];
    var plans = [];
    if (hand.height + 2 * kMargin <= height && 2 * (hand.width + 2 * kMargin) < width) {
      var aboveHand = { left: box.right - kMargin - hand.width, top: box.top + kMargin, right: box.right - kMargin,
                        bottom: handsTop - kMargin };
      var beside = placePanel(shrunk(box, hand.width + 2 * kMargin, 0, hand.width + 2 * kMargin, 0), ratio,
                              [aboveHand]);
      beside.pads = hands;
      plans.push(beside);
    }
    if (2 * hand.width + 3 * kMargin <= width && hand.height + 2 * kMargin < height) {
      var betweenHands = { left: box.left + hand.width + 2 * kMargin, top: handsTop,
                           right: box.right - hand.width - 2 * kMargin, bottom: box.bottom - kMargin };
      var below = placePanel(shrunk(box, 0, 0, 0, hand.height + 2 * kMargin), ratio, [betweenHands]);
      below.pads = hands;
      plans.push(below);
    }
    // A plan that keeps the panel beats one that hides it.
    var best = null;
    for (var i = 0; i < plans.length; i++) {
      var plan = plans[i];
      var better = !best || (!!plan.panel === !!best.panel ? plan.picture.steps > best.picture.steps : !!plan.panel);
      if (better) best = plan;
    }
    return best;
  }

  // The open pickers' box (the bar of their buttons on top of the picker's
  // picture, at `scale` device pixels a pixel of it) in the bottom right
  // corner beside the picture or centred below it, whichever leaves the
  // panel a place and the larger picture; none where neither fits. The room
  // above the box, or beside it, may take the panel.
  function placePickers(box, ratio, scale) {
    var size = { width: Math.max(pickerPicture.width * scale / ratio, pickerBar.offsetWidth),
                 height: pickerBar.offsetHeight + kMargin + pickerPicture.room * scale / ratio };
    var width = box.right - box.left, height = box.bottom - box.top;
    var plans = [];
    if (size.height + 2 * kMargin <= height && size.width + 2 * kMargin < width) {
      var corner = { left: box.right - kMargin - size.width, top: box.bottom - kMargin - size.height };
      var above = { left: corner.left, top: box.top + kMargin, right: box.right - kMargin, bottom: corner.top - kMargin };
      var beside = placePanel(shrunk(box, 0, 0, size.width + 2 * kMargin, 0), ratio, [above]);
      beside.pickers = corner;
      plans.push(beside);
    }
    if (size.width + 2 * kMargin <= width && size.height + 2 * kMargin < height) {
      var centred = { left: box.left + Math.floor((width - size.width) / 2), top: box.bottom - kMargin - size.height };
      var sides = [{ left: box.left + kMargin, top: centred.top, right: centred.left - kMargin, bottom: box.bottom - kMargin },
                   { left: centred.left + size.width + kMargin, top: centred.top, right: box.right - kMargin,
                     bottom: box.bottom - kMargin }];
      var below = placePanel(shrunk(box, 0, 0, 0, size.height + 2 * kMargin), ratio, sides);
      below.pickers = centred;
      plans.push(below);
    }
    var best = null;
    for (var i = 0; i < plans.length; i++) {
      var plan = plans[i];
      plan.pickerScale = scale;
      plan.pads = null;
      var better = !best || (!!plan.panel === !!best.panel ? plan.picture.steps > best.picture.steps : !!plan.panel);
      if (better) best = plan;
    }
    return best;
  }

  // The pickers at the largest scale that leaves the picture half of the
  // size it has without them, or failing that at the smallest that fits.
  function planWithPickers(box, ratio, touch) {
    var without = planFor(box, ratio, touch);
    var largest = Math.max(1, Math.floor((touch ? kLargestTouchPickerPixel : kLargestPickerPixel) * ratio));
    var smallest = Math.max(1, Math.min(largest, Math.ceil(ratio)));
    var fitting = null;
    for (var scale = largest; scale >= smallest; scale--) {
      var plan = placePickers(box, ratio, scale);
      if (!plan) continue;
      fitting = plan;
      if (plan.panel && 2 * plan.picture.steps >= without.picture.steps) break;
    }
    return fitting || without;
  }

  // The first `count` of the tools that give way hidden, the others shown.
  function giveWay(count) {
    for (var i = 0; i < givingWay.length; i++) givingWay[i].classList.toggle('given-way', i < count);
  }

  function place(element, left, top, width) {
    element.style.left = left + 'px';
    element.style.top = top + 'px';
    if (width !== undefined) element.style.width = width + 'px';
  }

  function planFor(box, ratio, touch) {
    var plan = touch ? placePads(box, ratio) : null;
    if (!plan) {
      plan = placePanel(box, ratio);
      plan.pads = null;
    }
    return plan;
  }

  // The open pickers' bar at the top of their box, their picture under it
  // on whole device pixels.
  function placePickerParts(plan, ratio) {
    if (!plan.pickers) return;
    var scale = plan.pickerScale, pickerCanvas = document.getElementById('picker');
    place(pickerBar, plan.pickers.left, plan.pickers.top);
    pickerBar.style.visibility = 'visible';
    var x = Math.ceil(plan.pickers.left * ratio);
    var y = Math.ceil((plan.pickers.top + pickerBar.offsetHeight + kMargin) * ratio);
    if (pickerCanvas.width !== pickerPicture.width * scale || pickerCanvas.height !== pickerPicture.height * scale) {
      pickerCanvas.width = pickerPicture.width * scale;
      pickerCanvas.height = pickerPicture.height * scale;
    }
    pickerCanvas.style.width = pickerCanvas.width + 'px';
    pickerCanvas.style.height = pickerCanvas.height + 'px';
    pickerCanvas.style.transform = 'translate(' + x / ratio + 'px, ' + y / ratio + 'px) scale(' + 1 / ratio + ')';
  }

  // The room a message may take: its place, and below it down to the first
  // part of the page under it (the picture, a hand of the pad, a tool) or
  // the usable box's bottom, so that a long one wraps there.
  function giveMessagesRoom(box, pictureBox) {
    var place = messages.getBoundingClientRect();
    var bottom = box.bottom - kMargin;
    var below = [pictureBox];
    for (var i = 0; i < pads.length; i++) {
      if (pads[i].offsetWidth) below.push(pads[i].getBoundingClientRect());
    }
    if (pickerBar.offsetWidth) {
      below.push(pickerBar.getBoundingClientRect(), document.getElementById('picker').getBoundingClientRect());
    }
    for (var t = 0; t < toolButtons.length; t++) {
      if (toolButtons[t].offsetWidth) below.push(toolButtons[t].getBoundingClientRect());
    }
    for (var b = 0; b < below.length; b++) {
      var part = below[b];
      if (part.top >= place.bottom - 0.5 && part.left < place.right && part.right > place.left) {
        bottom = Math.min(bottom, part.top - kMargin);
      }
    }
    bottom = Math.max(bottom, place.bottom);
    for (var m = 0; m < messageBoxes.length; m++) messageBoxes[m].style.maxHeight = bottom - place.top + 'px';
    return { left: place.left, top: place.top, right: place.right, bottom: bottom };
  }

  // Lays the page out for the viewport as it is now; whether the canvas got
  // a new size (its pixels are then gone).
  function layOut() {
    var ratio = window.devicePixelRatio || 1;
    var box = usableBox();
    var touch = document.body.classList.contains('touch');
    var planned = pickerPicture ? planWithPickers : planFor;
    panel.hidden = false;
    document.body.classList.remove('pad-hidden', 'pickers-hidden');
    giveWay(0);
    var plan = planned(box, ratio, touch);
    for (var away = 1; !plan.panel && away <= givingWay.length; away++) {
      giveWay(away);
      var withFewerTools = planned(box, ratio, touch);
      if (withFewerTools.panel) plan = withFewerTools;
      else if (away === givingWay.length) giveWay(0);
    }
    if (plan.picture.steps < kSmallestSteps) plan = { picture: fitPicture(box, ratio), panel: null, pads: null };
    placePickerParts(plan, ratio);
    if (plan.picture.steps < kSmallestSteps) {
      plan.picture.width = 4;
      plan.picture.height = 3;
    }

    if (plan.panel) {
      panel.classList.toggle('in-column', plan.panel.inColumn);
      place(panel, plan.panel.left, plan.panel.top, plan.panel.width);
      panel.style.visibility = 'visible';
    } else {
      panel.hidden = true;
    }
    document.body.classList.toggle('pad-hidden', touch && !plan.pads);
    document.body.classList.toggle('pickers-hidden', !plan.pickers);
    for (var i = 0; plan.pads && i < pads.length; i++) {
      place(pads[i], plan.pads[i].left, plan.pads[i].top);
      pads[i].style.visibility = 'visible';
    }

    var picture = plan.picture;
    var resized = canvas.width !== picture.width || canvas.height !== picture.height;
    if (resized) {
      canvas.width = picture.width;
      canvas.height = picture.height;
    }
    // One CSS px a device pixel, scaled down by the ratio: the transform
    // keeps the exact device pixels that box sizes in CSS px would round.
    canvas.style.width = picture.width + 'px';
    canvas.style.height = picture.height + 'px';
    canvas.style.transform = 'translate(' + picture.x / ratio + 'px, ' + picture.y / ratio + 'px) scale(' +
                             1 / ratio + ')';
    var area = picture.area;
    place(pictureArea, area.left, area.top, area.right - area.left);
    pictureArea.style.height = area.bottom - area.top + 'px';
    var shown = cssBox(picture, ratio);
    place(starting, (shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2);
    var messagesRoom = plan.panel ? giveMessagesRoom(box, shown) : null;
    current = { ratio: ratio, viewport: [document.documentElement.clientWidth, document.documentElement.clientHeight],
                picture: { x: picture.x, y: picture.y, width: picture.width, height: picture.height },
                messagesRoom: messagesRoom };
    return resized;
  }

  return {
    layOut: layOut,
    // The open picker's picture, { width, height, room } in its pixels, or
    // null once the pickers closed; the next layOut makes room for it.
    showPickers: function (picture) { pickerPicture = picture; },
    // The last layout: the picture in device pixels, the messages' room in
    // CSS px (for the tests).
    current: function () { return current; },
  };
})();
