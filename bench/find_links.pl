#!/usr/bin/perl
# The link pattern run by Perl over a file's bytes, as the tool runs it:
# case-sensitive, "." matching line breaks, bytes as characters, every
# non-overlapping match from left to right. Prints the median of 7 runs.
use strict;
use warnings;
use Time::HiRes qw(time);

open(my $in, '<:raw', $ARGV[0]) or die "$ARGV[0]: $!";
my $page = do { local $/; <$in> };
my @times;
my $count;
for (1 .. 7) {
    my $start = time;
    $count = 0;
    while ($page =~ /<a.*?\shref=["']?(.*?)(["'\s].*?)?>(.*?)<\/a>/gs) {
        $count++;
    }
    push @times, (time - $start) * 1000;
}
@times = sort { $a <=> $b } @times;
printf "%.1f ms %d links\n", $times[3], $count;
