// The arm drawn from the cell's own kinematics: a side view (x to the
// right, z up) and a top view (x to the right, y up), with the tool point,
// the taught points of the open program and, after a touch-up, the point
// before and after. Every coordinate is in millimetres in the world; the
// program's points are in the current base and are carried into the world
// here.

const SVG = 'http://www.w3.org/2000/svg';
const BOX = 250;  // each view's square, in the drawing's units
const VIEWS = [
  // The side view looks along y; the top view down along z.
  { id: 'side', title: 'Side', left: 5, across: 0, up: 2, from: [-500, -100], span: 2000 },
  { id: 'top', title: 'Top', left: 265, across: 0, up: 1, from: [-1100, -1100], span: 2200 },
];
const MAX_POINTS = 400;  // taught points drawn at most

function make(tag, attributes = {}, text) {
  const node = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, String(value));
  if (text !== undefined) node.textContent = text;
  return node;
}

function round(v) {
  return Math.round(v * 10) / 10;
}

// The X, Y, Z (and A, B, C) of a position or frame text, "{E6POS: X 1, Y 2, ...}";
// null without X, Y and Z.
export function positionOf(text) {
  if (typeof text !== 'string') return null;
  const value = (name) => {
    const m = text.match(new RegExp(`[{,:]\\s*${name}\\s+(-?[0-9.]+(?:[eE][-+]?[0-9]+)?)`, 'i'));
    return m ? Number(m[1]) : undefined;
  };
  const [x, y, z, a = 0, b = 0, c = 0] = ['X', 'Y', 'Z', 'A', 'B', 'C'].map(value);
  if (![x, y, z].every(Number.isFinite)) return null;
  return { x, y, z, a, b, c };
}

// A point given in frame carried into the frame's parent: R(A, B, C)·p + t,
// with R = Rz(A)·Ry(B)·Rx(C) as the cell composes frames.
export function inFrame(frame, p) {
  if (!frame) return p;
  const r = Math.PI / 180;
  const [ca, sa, cb, sb, cc, sc] = [Math.cos(frame.a * r), Math.sin(frame.a * r), Math.cos(frame.b * r),
                                    Math.sin(frame.b * r), Math.cos(frame.c * r), Math.sin(frame.c * r)];
  const x = cb * p.x + sb * sc * p.y + sb * cc * p.z;
  const y = cc * p.y - sc * p.z;
  const z = -sb * p.x + cb * sc * p.y + cb * cc * p.z;
  return { x: frame.x + ca * x - sa * y, y: frame.y + sa * x + ca * y, z: frame.z + z };
}

export class ArmDrawing {
  constructor(svg) {
    this.svg = svg;
    this.robot = null;
    this.points = [];  // [{ name, x, y, z }] in the base
    this.touchUp = null;  // { before, after } in the base
    this.layers = VIEWS.map((view) => {
      const group = make('g', { id: `arm-${view.id}`, 'data-view': view.id });
      const clip = make('clipPath', { id: `arm-clip-${view.id}` });
      clip.append(make('rect', { x: view.left, y: 5, width: BOX, height: BOX }));
      group.append(clip,
                   make('rect', { class: 'frame', x: view.left, y: 5, width: BOX, height: BOX }),
                   make('text', { class: 'label', x: view.left + 6, y: 19 }, view.title));
      const content = make('g', { 'clip-path': `url(#arm-clip-${view.id})` });
      group.append(content);
      svg.append(group);
      return { view, content };
    });
  }

  // The drawing's coordinates of a world point in view.
  place(view, p) {
    const v = [p.x, p.y, p.z];
    const scale = BOX / view.span;
    return [round(view.left + (v[view.across] - view.from[0]) * scale),
            round(5 + BOX - (v[view.up] - view.from[1]) * scale)];
  }

  showRobot(robot) {
    this.robot = robot;
    this.draw();
  }

  showPoints(points) {
    this.points = Array.isArray(points) ? points.slice(0, MAX_POINTS) : [];
    this.draw();
  }

  // A touch-up asked for: the point as taught, and where the tool is now
  // ($POS_ACT, in the base), which it would become.
  showPending(name) {
    const before = this.points.find((p) => p.name === `X${name}` || p.name === name) || null;
    const after = positionOf(this.robot?.position);
    this.touchUp = before || after ? { before, after, point: name } : null;
    this.draw();
  }

  showTouchUp(result) {
    const before = positionOf(result?.oldPosition);
    const after = result?.touchedUp ? positionOf(result?.newPosition) : null;
    this.touchUp = before || after ? { before, after, point: result.point } : null;
    this.draw();
  }

  draw() {
    const base = positionOf(this.robot?.base);
    const world = (p) => inFrame(base, p);
    for (const { view, content } of this.layers) {
      const parts = [];
      if (view.id === 'side') {
        const [x0, y0] = this.place(view, { x: view.from[0], y: 0, z: 0 });
        parts.push(make('line', { class: 'floor', x1: x0, y1: y0, x2: x0 + BOX, y2: y0 }));
      }
      for (const p of this.points) {
        const [x, y] = this.place(view, world(p));
        parts.push(make('circle', { class: 'point', cx: x, cy: y, r: 3, 'data-point': p.name }));
        parts.push(make('text', { class: 'point-name', x: x + 4, y: y - 4 }, p.name));
      }
      const links = this.robot?.links;
      if (Array.isArray(links) && links.length) {
        const at = links.map((l) => this.place(view, { x: l[0], y: l[1], z: l[2] }));
        parts.push(make('polyline', { class: 'link', points: at.map((p) => p.join(',')).join(' ') }));
        for (const [x, y] of at) parts.push(make('circle', { class: 'joint', cx: x, cy: y, r: 3 }));
        const flange = at[at.length - 1];
        const tcp = this.robot.tcp ? this.place(view, { x: this.robot.tcp[0], y: this.robot.tcp[1], z: this.robot.tcp[2] }) : flange;
        parts.push(make('line', { class: 'tool-line', x1: flange[0], y1: flange[1], x2: tcp[0], y2: tcp[1] }));
        parts.push(make('circle', { class: 'tcp', cx: tcp[0], cy: tcp[1], r: 4 }, undefined));
      }
      if (this.touchUp) {
        const { before, after } = this.touchUp;
        if (before) {
          const [x, y] = this.place(view, world(before));
          parts.push(make('circle', { class: 'before', cx: x, cy: y, r: 6 }));
        }
        if (after) {
          const [x, y] = this.place(view, world(after));
          parts.push(make('circle', { class: 'after', cx: x, cy: y, r: 4 }));
        }
      }
      content.replaceChildren(...parts);
    }
    const tcp = this.robot?.tcp;
    this.svg.querySelector('title').textContent = tcp
      ? `The arm from the side and from above; tool point at X ${round(tcp[0])}, Y ${round(tcp[1])}, Z ${round(tcp[2])}`
      : 'The arm from the side and from above';
  }
}
