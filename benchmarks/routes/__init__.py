"""Times whole routes from a psfrag document to a PDF: python3 -m benchmarks.routes."""
