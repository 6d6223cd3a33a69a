#!/usr/bin/env bash
# No wait in the tests gives up before the ceiling for work (kWorkWaitMs in support/test_main.h):
# on a loaded machine running the sanitised build, work takes many times what it takes alone, and a
# test that stops waiting sooner fails there though nothing is wrong. Every source of the tests is
# read for the calls that wait for work (QtTest's waits, QProcess's and sockets' waits, the QTRY_
# macros' timed forms, budgetAwait, a nested event loop ended by a timer, a helper's wait given a time
# by default); one given a time under the ceiling in figures, or none where its own default is shorter
# (QtTest's 5 s, QProcess's 30 s), is named. 0 (a look without waiting) is no wait. A fixed pause
# (QTest::qWait) waits for nothing and is not read here; the QTRY_ macros' default is the ceiling
# (test_main.h).
# Usage: tst_test_waits.sh <tests folder>
set -uo pipefail
tests="${1:?usage: tst_test_waits.sh <tests folder>}"
main="$tests/support/test_main.h"
ceiling="$(sed -n 's/^inline constexpr int kWorkWaitMs = \([0-9]*\);.*/\1/p' "$main")"
[ -n "$ceiling" ] || { echo "FAIL: no kWorkWaitMs in $main" >&2; exit 1; }

mapfile -t sources < <(find "$tests" -name '*.cpp' -o -name '*.h' | sort)
[ "${#sources[@]}" -gt 100 ] || { echo "FAIL: only ${#sources[@]} sources under $tests" >&2; exit 1; }

CEILING="$ceiling" perl -0777 -ne '
    BEGIN { $found = 0; $calls = 0 }
    my $text = $_;
    # A call of a waiting function, its arguments balanced; the last argument is its time.
    while ($text =~ /\b(qWaitFor\w*|waitFor(?:Finished|Started|ReadyRead|BytesWritten|Connected|Disconnected|NewConnection)|budgetAwait|QTRY_\w+_WITH_TIMEOUT)\s*(?:<(?:[^<>]++|<[^<>]*>)*>)?\s*(\((?:[^()]++|(?-1))*\))/g) {
        my ($name, $args, $at) = ($1, $2, $-[0]);
        ++$calls;
        my $inner = substr($args, 1, -1);
        # The top-level arguments: nested brackets and strings kept whole.
        my @parts;
        my ($depth, $cur, $quote) = (0, "", "");
        for my $c (split //, $inner) {
            if ($quote) { $quote = "" if $c eq $quote; $cur .= $c; next }
            if ($c eq q(") || $c eq q(\x27)) { $quote = $c; $cur .= $c; next }
            $depth++ if $c =~ /[(\[{]/;
            $depth-- if $c =~ /[)\]}]/;
            if ($c eq "," && $depth == 0) { push @parts, $cur; $cur = ""; next }
            $cur .= $c;
        }
        push @parts, $cur;
        my $last = $parts[-1];
        $last =~ s/^\s+|\s+$//g;
        # Without a time of their own, QtTest waits 5 s and QProcess and sockets 30 s.
        my $default = ($name =~ /^qWaitFor/ && @parts == 1) ? 5000
                    : ($name =~ /^waitFor/ && $last eq "") ? 30000 : 0;
        if ($default) {
            my $line = 1 + (() = substr($text, 0, $at) =~ /\n/g);
            print "$ARGV:$line: $name waits its default $default ms, under the ceiling of $ENV{CEILING} ms\n";
            ++$found;
            next;
        }
        next unless $last =~ /^\d+$/;
        next if $last == 0 || $last >= $ENV{CEILING};
        my $line = 1 + (() = substr($text, 0, $at) =~ /\n/g);
        print "$ARGV:$line: $name waits $last ms, under the ceiling of $ENV{CEILING} ms\n";
        ++$found;
    }
    # A nested event loop ended by a timer.
    while ($text =~ /singleShot\s*\(\s*(\d+)\s*,\s*&?\w*[lL]oop\b/g) {
        my ($ms, $at) = ($1, $-[0]);
        ++$calls;
        next if $ms >= $ENV{CEILING};
        my $line = 1 + (() = substr($text, 0, $at) =~ /\n/g);
        print "$ARGV:$line: an event loop waits $ms ms, under the ceiling of $ENV{CEILING} ms\n";
        ++$found;
    }
    # A helper whose wait lasts a time given by default.
    while ($text =~ /\bint\s+\w*(?:[Tt]imeout|[Ww]ait|[Dd]eadline)\w*\s*=\s*(\d+)\b/g) {
        my ($ms, $at) = ($1, $-[0]);
        ++$calls;
        next if $ms == 0 || $ms >= $ENV{CEILING};
        my $line = 1 + (() = substr($text, 0, $at) =~ /\n/g);
        print "$ARGV:$line: a wait of $ms ms by default, under the ceiling of $ENV{CEILING} ms\n";
        ++$found;
    }
    END {
        print STDERR "read $calls waits\n";
        if ($calls < 100) { print STDERR "FAIL: too few waits read ($calls): the reading is broken\n"; exit 1 }
        if ($found) { print STDERR "FAIL: $found waits shorter than the ceiling for work\n"; exit 1 }
    }
' "${sources[@]}"
