"""The fault campaign's pieces; bench/fault-campaign is its command."""
