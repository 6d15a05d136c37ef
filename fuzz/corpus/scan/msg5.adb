procedure Mission1 (N : Integer) is
