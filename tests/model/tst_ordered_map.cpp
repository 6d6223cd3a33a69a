/*
 * Tests OrderedMap from the outside: iteration follows the order in which keys first went in, and
 * lookups, erasure, copies and moves must all respect that order. Hand-written cases pin one
 * behaviour at a time on small maps with known contents. One long pseudo-random run then applies
 * the same changes to a map and to a vector of pairs and compares the two after every step. Each
 * test builds its own maps, so the tests share no state and can run in any order.
 */
#include "model/ordered_map.h"
#include "model/year_month.h"
#include "test_main.h"

#include <QtTest>

#include <algorithm>

namespace tst_ordered_map {

using namespace folvarin;

class TestOrderedMap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void iteratesInInsertionOrder()
    {
        // The keys go in neither ascending nor descending, so a container that sorted them either
        // way would fail the comparison.
        OrderedMap<int, QString> m;
        m[2026] = QStringLiteral("b");
        m[2024] = QStringLiteral("a");
        m[2025] = QStringLiteral("c");
        m[2024] = QStringLiteral("a2"); // an existing key keeps its place
        QCOMPARE(m.keys(), (std::vector<int>{2026, 2024, 2025}));
        QStringList values;
        for (const auto &[k, v] : m)
            values << v;
        QCOMPARE(values, (QStringList{QStringLiteral("b"), QStringLiteral("a2"), QStringLiteral("c")}));
    }

    void referencesSurviveOtherInsertionsAndErasures()
    {
        OrderedMap<int, std::vector<int>> m;
        // Taken before 198 further insertions (keys 2 to 199) and one erasure. The address
        // compared at the end shows that entry 1 was not relocated meanwhile.
        std::vector<int> &first = m[1];
        first.push_back(7);
        for (int i = 2; i < 200; ++i)
            m[i].push_back(i);
        m.erase(5);
        QCOMPARE(&first, m.value(1));
        QCOMPARE(first.front(), 7);
    }

    void lookups()
    {
        OrderedMap<YearMonth, double> m;
        QVERIFY(m.empty());
        QVERIFY(!m.contains(YearMonth(2026, 3)));
        // value() returns a pointer, null for an absent key, so a miss can be told from a stored
        // 0.0.
        QVERIFY(m.value(YearMonth(2026, 3)) == nullptr);
        QVERIFY(m.find(YearMonth(2026, 3)) == m.end());
        auto [it, inserted] = m.insert_or_assign(YearMonth(2026, 3), 1.5);
        QVERIFY(inserted);
        QCOMPARE(it->second, 1.5);
        // Assigning to a present key overwrites the value and reports false. The size stays 1, so
        // no second entry was made.
        auto [it2, inserted2] = m.insert_or_assign(YearMonth(2026, 3), 2.5);
        QVERIFY(!inserted2);
        QCOMPARE(it2->second, 2.5);
        QCOMPARE(m.size(), std::size_t(1));
        QCOMPARE(m.valueOr(YearMonth(2026, 4), -1.0), -1.0);
        QCOMPARE(m.at(YearMonth(2026, 3)), 2.5);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, m.at(YearMonth(2026, 4)));
        // Erasing by key returns the number of entries removed: 0 for an absent key, which is no
        // error, and 1 for a present one.
        QCOMPARE(m.erase(YearMonth(2026, 4)), std::size_t(0));
        QCOMPARE(m.erase(YearMonth(2026, 3)), std::size_t(1));
        QVERIFY(m.empty());
    }

    void erasedKeyReinsertedGoesLast()
    {
        OrderedMap<int, int> m{{1, 10}, {2, 20}, {3, 30}};
        // Erasing gives up the key's place: 1, 2, 3 without 1 is 2, 3, and adding 1 again appends
        // it.
        m.erase(1);
        m[1] = 11;
        QCOMPARE(m.keys(), (std::vector<int>{2, 3, 1}));
        // Erasing by iterator returns the entry after the removed one: taking 3 out of 2, 3, 1
        // leaves the iterator on 1.
        auto it = m.erase(m.find(3));
        QCOMPARE(it->first, 1);
        QCOMPARE(m.keys(), (std::vector<int>{2, 1}));
    }

    void copiesAreIndependentAndMovesKeepNodes()
    {
        OrderedMap<int, int> a{{1, 10}, {2, 20}};
        OrderedMap<int, int> b = a;
        // One write changes a copied entry and the next adds a new one, since a copy could share
        // either its values or its structure with the source.
        b[1] = 99;
        b[3] = 30;
        QCOMPARE(a.at(1), 10);
        QVERIFY(!a.contains(3));
        QCOMPARE(b.keys(), (std::vector<int>{1, 2, 3}));
        QVERIFY(!(a == b));
        OrderedMap<int, int> c = a;
        QVERIFY(a == c);
        // The address is taken before the move. Finding it again in the new map shows that the
        // entry was handed over, not copied.
        int *p = a.value(2);
        OrderedMap<int, int> moved = std::move(a);
        QCOMPARE(moved.value(2), p);
        moved[4] = 40;
        QCOMPARE(moved.at(4), 40);
        a = c; // a moved-from map can be assigned again
        QCOMPARE(a.keys(), (std::vector<int>{1, 2}));
    }

    // Small maps are searched in order and large ones through their index: every step of a map that
    // grows past the index's threshold, shrinks, is cleared, reserved, copied and moved finds what a
    // plain list of pairs holds.
    void agreesWithAPlainListAcrossTheIndexThreshold()
    {
        using Map = OrderedMap<int, int>;
        std::vector<std::pair<int, int>> reference;
        Map m;
        auto check = [&reference](const Map &map, int step) {
            // Sizes are compared first because a mismatch returns from the lambda here, which
            // keeps reference[i] below within bounds.
            QVERIFY2(map.size() == reference.size(), qPrintable(QString::number(step)));
            std::size_t i = 0;
            for (const auto &[k, v] : map) {
                QVERIFY2(k == reference[i].first && v == reference[i].second, qPrintable(QString::number(step)));
                ++i;
            }
            // The run uses keys 0 to 49, so -1 and 50 to 59 are lookups that must miss at every
            // step.
            for (int key = -1; key < 60; ++key) {
                const auto found = std::find_if(reference.begin(), reference.end(),
                                                [key](const auto &kv) { return kv.first == key; });
                const int *v = map.value(key);
                QVERIFY2((found == reference.end()) == (v == nullptr), qPrintable(QString::number(step)));
                if (v)
                    QVERIFY2(*v == found->second, qPrintable(QString::number(step)));
            }
        };
        // The fixed seed repeats the same sequence on every run, so a failing step number can be
        // reproduced. The unsigned product wraps by definition, and the shift keeps the upper 16
        // bits: the first draw is 52332, which makes the first key 32.
        quint32 seed = 7;
        auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
        for (int step = 0; step < 3000; ++step) {
            const int key = int(next() % 50);
            // This iterator points into the vector, so each branch uses it before changing the
            // vector, and none uses it afterwards.
            const auto found = std::find_if(reference.begin(), reference.end(),
                                            [key](const auto &kv) { return kv.first == key; });
            switch (next() % 10) {
            case 0:
            case 1:
                m.erase(key);
                if (found != reference.end())
                    reference.erase(found);
                break;
            case 2:
                // Clearing happens in about one step of 200, which leaves the map time to grow
                // large between clears.
                if (next() % 20 == 0) {
                    m.clear();
                    reference.clear();
                }
                break;
            case 3:
                // The amount, 0 to 39, may be below the current size. The reference is left alone,
                // as reserving must change neither contents nor order.
                m.reserve(next() % 40);
                break;
            case 4: {
                // The map goes through a copy, a move, an insertion and a move back, so later
                // steps carry on with a map that has been moved.
                Map copy = m;
                check(copy, step);
                Map moved = std::move(copy);
                moved.insert_or_assign(key, step);
                m = std::move(moved);
                if (found != reference.end())
                    found->second = step;
                else
                    reference.emplace_back(key, step);
                break;
            }
            default:
                m.insert_or_assign(key, step);
                if (found != reference.end())
                    found->second = step;
                else
                    reference.emplace_back(key, step);
            }
            check(m, step);
        }
    }

    void equalityIsOrderSensitive()
    {
        OrderedMap<int, int> a{{1, 1}, {2, 2}};
        OrderedMap<int, int> b{{2, 2}, {1, 1}};
        QVERIFY(!(a == b));
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_ordered_map, TestOrderedMap)

} // namespace tst_ordered_map
#include "tst_ordered_map.moc"
