// Each record's fields by its kind: the topology from body to vertex, points and transforms;
// curves and surfaces go on in SatGeometry.cpp. Then the subshell trees, folded into their
// shells.
#include "cadkit/sat/SatParser.h"

#include <unordered_set>

namespace cadkit {

void SatParser::readRecord(const Record& r) {
    at_ = r.first;
    end_ = r.end;
    if (r.base == Base::Skipped) {
        return;
    }
    skipPrefix(r.base != Base::Transform);
    const int i = r.index;
    switch (r.base) {
    case Base::Body: {
        SatBody& b = model_.bodies[i];
        b.lump = pointerTo(Base::Lump);
        b.wire = pointerTo(Base::Wire);
        b.transform = pointerTo(Base::Transform);
        break;
    }
    case Base::Lump: {
        SatLump& l = model_.lumps[i];
        l.next = pointerTo(Base::Lump);
        l.shell = pointerTo(Base::Shell);
        break;
    }
    case Base::Shell: {
        SatShell& s = model_.shells[i];
        s.next = pointerTo(Base::Shell);
        shellSubshell_.resize(model_.shells.size(), -1);
        shellSubshell_[i] = pointerTo(Base::Subshell);
        s.face = pointerTo(Base::Face);
        // Version 106 goes on with the lump, later ones with a wire first.
        if (more() && peek().kind == Tok::Pointer && at_ + 1 < end_ &&
            tokens_[at_ + 1].kind == Tok::Pointer) {
            s.wire = pointerTo(Base::Wire);
        }
        break;
    }
    case Base::Subshell: {
        Subshell& s = subshells_[i];
        skipPointer(); // parent
        s.next = pointerTo(Base::Subshell);
        s.child = pointerTo(Base::Subshell);
        s.face = pointerTo(Base::Face);
        break;
    }
    case Base::Wire: {
        SatWire& w = model_.wires[i];
        w.next = pointerTo(Base::Wire);
        w.coedge = pointerTo(Base::Coedge);
        break;
    }
    case Base::Face: {
        SatFace& f = model_.faces[i];
        f.next = pointerTo(Base::Face);
        f.loop = pointerTo(Base::Loop);
        skipPointer(); // shell
        skipPointer(); // subshell
        f.surface = pointerTo(Base::Surface);
        f.reversed = sense();
        if (nextIs("double") || nextIs("1") || nextIs("true")) {
            f.doubleSided = true;
        }
        break;
    }
    case Base::Loop: {
        SatLoop& l = model_.loops[i];
        l.next = pointerTo(Base::Loop);
        l.coedge = pointerTo(Base::Coedge);
        break;
    }
    case Base::Coedge: {
        SatCoedge& c = model_.coedges[i];
        c.next = pointerTo(Base::Coedge);
        c.previous = pointerTo(Base::Coedge);
        c.partner = pointerTo(Base::Coedge);
        c.edge = pointerTo(Base::Edge);
        c.reversed = sense();
        if (pointerBase() == Base::Loop) {
            c.loop = pointerTo(Base::Loop);
        }
        break;
    }
    case Base::Edge: {
        SatEdge& e = model_.edges[i];
        e.start = pointerTo(Base::Vertex);
        if (nextIsNumber()) {
            e.hasParams = true;
            e.startParam = real();
        }
        e.end = pointerTo(Base::Vertex);
        if (e.hasParams) {
            e.endParam = real();
        }
        skipPointer(); // a coedge
        e.curve = pointerTo(Base::Curve);
        e.reversed = sense();
        break;
    }
    case Base::Vertex: {
        SatVertex& v = model_.vertices[i];
        skipPointer(); // an edge
        // Versions 21200 and later count the vertex's uses between the edge and the point.
        if (model_.header.version >= 21200 && nextIsNumber()) {
            integer();
        }
        v.point = pointerTo(Base::Point);
        break;
    }
    case Base::Point:
        model_.points[i] = point();
        break;
    case Base::Transform: {
        SatTransform& t = model_.transforms[i];
        for (Point3& axis : t.axis) {
            axis = point();
        }
        t.translation = point();
        t.scale = real();
        break;
    }
    case Base::Curve:
        readCurve(r, model_.curves[i]);
        break;
    case Base::Surface:
        readSurface(r, model_.surfaces[i]);
        break;
    case Base::Skipped:
        break;
    }
}

void SatParser::resolveSubshells() {
    shellSubshell_.resize(model_.shells.size(), -1);
    for (std::size_t s = 0; s < model_.shells.size(); ++s) {
        std::vector<int> stack;
        std::unordered_set<int> seen;
        if (shellSubshell_[s] >= 0) {
            stack.push_back(shellSubshell_[s]);
        }
        while (!stack.empty()) {
            int sub = stack.back();
            stack.pop_back();
            if (sub < 0 || !seen.insert(sub).second) {
                continue;
            }
            const Subshell& ss = subshells_[static_cast<std::size_t>(sub)];
            if (ss.face >= 0) {
                model_.shells[s].subshellFaces.push_back(ss.face);
            }
            stack.push_back(ss.next);
            stack.push_back(ss.child);
        }
    }
}

} // namespace cadkit
