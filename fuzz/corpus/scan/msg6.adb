procedure Mission1 is
begin
   null;
end;
