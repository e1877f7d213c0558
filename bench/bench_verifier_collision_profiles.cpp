// Cost of one contact interval per tool piece: the collision primitives run
// it for every mesh point and triangle near a move. The worst case is a path
// that grazes the simplex, where the conservative steps shrink with the
// distance; the counter "distances" is the number of Distance evaluations per
// call.

#include "verifier/collision/profBewegung.h"
#include "verifier/collision/profKonus.h"
#include "verifier/collision/profKreisscheibe.h"
#include "verifier/collision/profKugel.h"
#include "verifier/collision/profLinse.h"
#include "verifier/collision/profSimplices.h"
#include "verifier/collision/profTonne.h"
#include "verifier/collision/profTorus.h"
#include "verifier/collision/profZylinder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace bench_verifier_collision_profiles
{

namespace
{

class CountingPoint : public prof::Punkt
{
public:
    explicit CountingPoint(const double p[3]) : prof::Punkt(p) {}
    double Distance(prof::Tippunkt* pose, prof::Werkzeug* piece, double normal[3]) override
    {
        ++m_calls;
        return prof::Punkt::Distance(pose, piece, normal);
    }
    long m_calls = 0;
};

class CountingTriangle : public prof::Dreieck
{
public:
    CountingTriangle(const double a[3], const double b[3], const double c[3])
        : prof::Dreieck(a, b, c)
    {
    }
    double Distance(prof::Tippunkt* pose, prof::Werkzeug* piece, double normal[3]) override
    {
        ++m_calls;
        return prof::Dreieck::Distance(pose, piece, normal);
    }
    long m_calls = 0;
};

// The piece table; every piece spans the height 0.5. The disc has no inside.
struct PieceType
{
    const char* name;
    prof::Werkzeug* (*make)();
    bool disc;
};

const PieceType kPieces[] = {
    {"Kugel", [] { return static_cast<prof::Werkzeug*>(new prof::Kugel(1, 0)); }, false},
    {"Zylinder_hoch",
     [] { return static_cast<prof::Werkzeug*>(new prof::Zylinder_hoch(10, 1, 0)); }, false},
    {"Zylinder_flach",
     [] { return static_cast<prof::Werkzeug*>(new prof::Zylinder_flach(1, 2, 0)); }, false},
    {"Torus", [] { return static_cast<prof::Werkzeug*>(new prof::Torus(2, 1, 0)); }, false},
    {"Kreisscheibe", [] { return static_cast<prof::Werkzeug*>(new prof::Kreisscheibe(2, 0.5)); },
     true},
    {"Konus_rechts_flach",
     [] { return static_cast<prof::Werkzeug*>(new prof::Konus_rechts_flach(1, 3, 1, 0)); }, false},
    {"Konus_rechts_hoch",
     [] { return static_cast<prof::Werkzeug*>(new prof::Konus_rechts_hoch(6, 2, 0.5, 0)); }, false},
    {"Konus_links_flach",
     [] { return static_cast<prof::Werkzeug*>(new prof::Konus_links_flach(1, 1, 3, 0)); }, false},
    {"Konus_links_hoch",
     [] { return static_cast<prof::Werkzeug*>(new prof::Konus_links_hoch(6, 0.5, 2, 0)); }, false},
    {"AsyTonne_flach",
     [] { return static_cast<prof::Werkzeug*>(new prof::AsyTonne_flach(3, 2, 2, 2.5, 0)); }, false},
    {"AsyTonne_hoch",
     [] { return static_cast<prof::Werkzeug*>(new prof::AsyTonne_hoch(1, 1.5, 8, 4.5, 0)); },
     false},
    {"Linse", [] { return static_cast<prof::Werkzeug*>(new prof::Linse(2, 4, 0)); }, false},
    {"Linse_flach", [] { return static_cast<prof::Werkzeug*>(new prof::Linse_flach(2, 6, 1, 0)); },
     false},
};
constexpr int kPieceTypes = sizeof(kPieces) / sizeof(kPieces[0]);

prof::Werkzeug* MakePiece(int kind)
{
    return kPieces[kind].make();
}

// Plan radius at the height 0.5 of each piece (the disc's rim).
double RadiusAtHalf(int kind)
{
    std::unique_ptr<prof::Werkzeug> piece(MakePiece(kind));
    return kPieces[kind].disc ? 2 : piece->RadiusAt(0.5);
}

const char* Name(int kind)
{
    return kPieces[kind].name;
}

// Times the pass's contact interval against the simplex (the disc has no
// inside: the unsigned one) and counts its distance calls per interval.
template <class Counting>
void RunContactInterval(benchmark::State& state, int kind, prof::Bewegung& motion,
                        prof::Werkzeug& piece, Counting& simplex)
{
    long calls = 0;
    for (auto _ : state)
    {
        double out[2];
        const int result = kPieces[kind].disc
                               ? motion.ContactIntervalUnsigned(&piece, &simplex, out, 0, 1)
                               : motion.ContactInterval(&piece, &simplex, out, 0, 1);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(out);
        ++calls;
    }
    state.counters["distances"] = double(simplex.m_calls) / double(calls);
}

// A sideways pass whose closest approach to a point at height 0.5 is gap.
void BM_PointContactInterval(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const double gap = state.range(1) == 0 ? 5e-10 : (state.range(1) == 1 ? 2e-8 : -0.25);
    std::unique_ptr<prof::Werkzeug> piece(MakePiece(kind));
    const double y = RadiusAtHalf(kind) + gap;
    const double P0[3] = {-6, y, 0}, P1[3] = {6, y, 0}, A[3] = {0, 0, 1};
    const double X[3] = {0, 0, 0.5};
    prof::Bewegung motion(P0, A, P1, A);
    CountingPoint point(X);
    RunContactInterval(state, kind, motion, *piece, point);
    state.SetLabel(std::string(Name(kind)) +
                   (state.range(1) == 0 ? " touching"
                                        : (state.range(1) == 1 ? " grazing free" : " crossing")));
}
BENCHMARK(BM_PointContactInterval)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kPieceTypes - 1, 1), {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// A turning pass over a triangle that the piece's side just misses.
void BM_TriangleContactInterval(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    std::unique_ptr<prof::Werkzeug> piece(MakePiece(kind));
    const double r = RadiusAtHalf(kind);
    const double P0[3] = {-6, 0, 0}, P1[3] = {6, 0, 0};
    const double A0[3] = {0, 0, 1}, A1[3] = {0.1, 0, 0.99498743710662};
    const double a[3] = {-8, r + 1e-3, -2}, b[3] = {8, r + 1e-3, -2}, c[3] = {0, r + 1e-3, 4};
    prof::Bewegung motion(P0, A0, P1, A1);
    CountingTriangle triangle(a, b, c);
    RunContactInterval(state, kind, motion, *piece, triangle);
    state.SetLabel(Name(kind));
}
BENCHMARK(BM_TriangleContactInterval)
    ->DenseRange(0, kPieceTypes - 1)
    ->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bench_verifier_collision_profiles
